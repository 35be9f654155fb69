#pragma once

#include "BankFormat.h"

#include <QByteArray>
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

// What an import of a question bank will take, shown before anything changes: the questions with
// their variants and best points, every question skipped with where it stands and why, and the
// notes. The format and the points can be changed here and the lists follow; the teacher chooses
// whether the questions go into the open test or into a new one.
class BankImportPreview : public QDialog
{
    Q_OBJECT

public:
    enum class Target { OpenTest, NewTest };

    // `openTestHasQuestions` makes adding to the open test the first choice.
    BankImportPreview(const QByteArray &source, BankFormat format, const QString &path,
        bool openTestHasQuestions, QWidget *parent);

    BankFormat format() const;
    ImportOptions options() const;
    Target target() const;

    QComboBox *const formatBox;
    QSpinBox *const pointsBox; // 0: the points the bank gives, else 1
    QLabel *const summary;
    QTableWidget *const takenTable;
    QTableWidget *const reportTable;
    QRadioButton *const toOpenTest;
    QRadioButton *const toNewTest;
    QPushButton *const importButton;

private:
    void refresh();

    QByteArray m_source;
};
