#pragma once

#include "BankLoader.h"

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class BankReportModel;
class TakenQuestionsModel;

// What an import of a question bank will take, shown before anything changes: the questions with
// their variants and best points, every question skipped with where it stands and why, and the
// notes. The bank is read on a worker thread while the window shows the progress, and Отмена stops
// it; the format and the points can be changed here and the lists follow, from what was read
// already. The teacher chooses whether the questions go into the open test or into a new one.
class BankImportPreview : public QDialog
{
    Q_OBJECT

public:
    enum class Target { OpenTest, NewTest };

    // Without a format, the one the content looks like. `openTestHasQuestions` makes adding to the
    // open test the first choice.
    BankImportPreview(
        const QString &path, std::optional<BankFormat> format, bool openTestHasQuestions, QWidget *parent);

    Target target() const;
    bool loading() const { return m_loading; }
    // What will be imported: the questions built for the chosen format and points, with the report;
    // nothing while they are read.
    std::shared_ptr<const BankPreview> preview() const { return m_loading ? nullptr : m_preview; }

    QComboBox *const formatBox;
    QSpinBox *const pointsBox; // 0: the points the bank gives, else 1
    QLabel *const summary;
    QProgressBar *const progress;
    QTableView *const takenTable;
    QTableView *const reportTable;
    QRadioButton *const toOpenTest;
    QRadioButton *const toNewTest;
    QPushButton *const importButton;

Q_SIGNALS:
    // The lists show what the chosen format and points give, or why the file cannot be read.
    void loaded();

private:
    void request(std::optional<BankFormat> format);
    void showProgress(qint64 done, qint64 total, int questions);
    void showPreview(std::shared_ptr<const BankPreview> preview);
    void showFailure(const QString &message);
    void replacePreview(std::shared_ptr<const BankPreview> preview);
    ImportOptions options() const;

    BankLoader m_loader;
    TakenQuestionsModel *m_taken;
    BankReportModel *m_report;
    std::shared_ptr<const BankPreview> m_preview;
    bool m_loading = false;
};
