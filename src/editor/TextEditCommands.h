#pragma once

#include <QLineEdit>
#include <QMetaObject>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>

class QAction;
class QWidget;

// The standard text editing commands (undo, cut, copy, paste, delete the selection, select all)
// acting on whichever one-line or multi-line text box has the focus. Each command is enabled while
// the commands are allowed at all and the focused box can do what it does at that moment.
class TextEditCommands final : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        QAction *undo;
        QAction *cut;
        QAction *copy;
        QAction *paste;
        QAction *deleteSelection;
        QAction *selectAll;
    };

    TextEditCommands(const Actions &actions, QObject *parent);

    void setAllowed(bool allowed);

private:
    void follow(QWidget *focused);
    void update();
    template<typename LineEditCommand, typename PlainTextCommand>
    void run(LineEditCommand lineEditCommand, PlainTextCommand plainTextCommand)
    {
        if (m_lineEdit)
            lineEditCommand(m_lineEdit.data());
        else if (m_plainText)
            plainTextCommand(m_plainText.data());
        update();
    }
    void deleteSelection();

    Actions m_actions;
    bool m_allowed = true;
    QPointer<QLineEdit> m_lineEdit;
    QPointer<QPlainTextEdit> m_plainText;
    QList<QMetaObject::Connection> m_followed;
};
