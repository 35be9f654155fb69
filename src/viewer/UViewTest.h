#pragma once

#include "UFrViewTest.h"

#include <QDialog>

class QPushButton;

// The dialog that shows a test, runs it for a student with an optional time limit, or shows a
// stored result: the viewer frame over a row with OK and, while testing, Отмена.
//
// While testing, OK (or the end of the time) stores the answered test under its FileName, asking
// for a name when it has none. A result that cannot be written there goes to the recovery folder;
// when that fails too the dialog stays open with the clock stopped so OK can be pressed again.
class TFViewTest final : public QDialog
{
    Q_OBJECT

public:
    TFViewTest(TViewMode mode, quint16 timeLimit, QWidget *parent = nullptr);

    TViewMode mode() const { return Mode; }

    TFrViewTest *const Viewer;
    QWidget *const Panel1; // the button row
    QPushButton *const BitBtn1; // OK
    QPushButton *const BitBtn2; // Отмена, shown only while testing

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormActivate();
    void BitBtn1Click();
    void BitBtn2Click();
    void WMTestTimeUp();
    void storeResult();
    void finish(DialogCode result);

    const TViewMode Mode;
    bool m_storing = false;
    bool m_finished = false;
};

enum class ViewResult { NotShown, Ok, Cancel };

// Shows the test in the dialog in the given mode; a test without questions is not shown. When the
// dialog has closed, `test` becomes the dialog's copy, so after testing it holds the answers, the
// order they were given in and the file the result was stored in.
ViewResult ExecuteViewTest(TozmTest &test, TViewMode mode, quint16 timeLimit, QWidget *parent = nullptr);

// Loads a test or a result file to be shown; false when it does not load, told in a box: a file
// that does not read by its code's text, captioned "Ошибка" with only OK; a file that cannot be
// opened at all as the command guard shows an error.
bool loadForViewing(TozmTest &test, const QString &path, QWidget *parent = nullptr);

// How a result's summary is shown after the result view: ShowTestResults or a window built on it.
using ShowSummary = void (*)(const TozmTest &result, QWidget *parent);

// Opens a stored result: loads it, shows it in the result view and then its summary, whatever the
// view's result. A file that does not load is reported by loadForViewing and nothing is shown.
void viewResultFile(const QString &path, QWidget *parent, ShowSummary showSummary);
