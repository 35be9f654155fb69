#pragma once

#include <QObject>
#include <QString>

class QAction;
class QWidget;
class TFrTestEdit;

// The editor's question-bank commands: "Импорт вопросов…" reads a bank chosen in a file chooser
// (its format by the chosen filter, the suffix or the content), shows what will be taken and what
// skipped, and then adds the questions to the open test or makes a new test of them, named after
// the bank's one category or the file, whose first save offers that name; "Экспорт теста…" writes
// the editor's test as a bank in the format of the chosen filter or the suffix, and tells what the
// format could not hold.
class QuestionBankCommands : public QObject
{
    Q_OBJECT

public:
    // The two commands are the window's own; this binds them to their handlers.
    QuestionBankCommands(
        TFrTestEdit *editor, QAction *importCommand, QAction *exportCommand, QWidget *window);

    void importQuestions();
    void exportTest();

Q_SIGNALS:
    // The editor holds another test, or the same one changed.
    void testChanged();

private:
    QString directory() const;
    void proposeFileName(const QString &testName) const;

    TFrTestEdit *m_editor;
    QWidget *m_window;
    QString m_importFilter;
    QString m_exportFilter;
};
