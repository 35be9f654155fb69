#pragma once

#include "RemoteTestingSetup.h"
#include "ResultRecord.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

class FileChooser;
class HelpWindow;
class JournalWindow;
class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QLabel;
class QuestionBankCommands;
class SchoolUplink;
class TFrTestEdit;
class TozmTest;

// The main window: the main menu and the program's commands around the work area.
class TFTestAdmin : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFTestAdmin(QWidget *parent = nullptr);

    // The test editor that fills the window and owns the program's current test.
    TFrTestEdit *const FrETest;

    // Opens the test file in the editor as the open command does once its file is chosen.
    void openTestFile(const QString &path);
    // Shows the result file and then its summary, as the results command does once its file is
    // chosen.
    void viewResultFile(const QString &path);
    // Where the remote testing window listens; tests choose a free port.
    void setRemoteTestingSetup(const RemoteTestingSetup &setup) { m_remoteSetup = setup; }

protected:
    // The one close request of the main window: the close box, Alt+F4, the system menu and
    // "Завершить работу" all arrive here. Closing the main window ends the program.
    void closeEvent(QCloseEvent *event) override;

private:
    // A part of the editor (a command, a file chooser, an area) by its object name.
    template<typename Part> Part *editorPart(const QString &name) const;
    QAction *addCommand(const QString &name, const QString &caption, const QString &hint);
    void createCommands();
    void createMenus();
    // The editor's place: the question and the answer area start equally high.
    void shareEditorHeight();
    void createDesignerMenu();
    void createEditorFileItems();
    // The editor's file commands run through the window's handlers, which then show the file.
    void routeEditorFileCommands();

    void FrETestAc_NewTestExecute();
    void FrETestAc_LoadTestExecute();
    void FrETestAc_SaveTestExecute();
    void FrETestAc_SaveAsExecute();
    void UpdateCaption();
    // A question text being typed is taken into the test when a main menu item changes.
    void MainMenu1Change();
    // Whether the window may close: asks about unsaved edits and saves when told to.
    bool WMClose();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void createJournalCommand();
    void createRemoteTestingCommand();
    // The school server: its dialog, the sending of every stored result, and the status line's count.
    void createSchoolServerCommand();
    void schoolServerExecute();
    void startSchoolUplink();
    void showSchoolStatus();

    // Viewing a test, testing on this computer and viewing a stored result.
    void createViewerCommands();
    void Ac_ViewTestExecute();
    void Ac_ViewTestUpdate();
    void Ac_TestingExecute();
    void Ac_TestingUpdate();
    void Ac_ViewAnswersExecute();
    // Fills `test` with a copy of the editor's test, or, when that has no questions, with a test
    // file chosen in the editor's open dialog. False when nothing was chosen or loaded.
    bool takeTestForViewing(TozmTest &test);

    void Ac_AboutExecute();
    void Ac_HelpExecute();
    void Ac_NastrExecute();
    void N3Click();
    void openJournal();
    void Ac_RemoteTestingExecute();

    // A directory that cannot be created is remembered all the same.
    void SetTestsDir(const QString &path);
    void SetResultsDir(const QString &path);
    void SaveDirSettings();

    QMenuBar *MainMenu1; // the main menu
    QActionGroup *AcLAdmin; // the main window's commands
    QAction *Ac_About;
    QAction *Ac_Help;
    QAction *Ac_Nastr;
    QAction *N2; // the separator below the test file commands
    QAction *Ac_ViewTest;
    QAction *Ac_Testing;
    QAction *Ac_ViewAnswers;
    FileChooser *OD_ozr; // opens a result file in the results directory
    QAction *N27; // the separator above "Завершить работу"
    QAction *N3; // "Завершить работу"
    QAction *m_journalAction; // "Журнал результатов"
    QAction *N31; // the separator above "Удалённое тестирование"
    QAction *Ac_RemoteTesting;
    QAction *m_importQuestionsAction;
    QAction *m_exportTestAction;
    QuestionBankCommands *m_bankCommands; // the handlers of the two
    QAction *m_schoolServerAction; // "Школьный сервер…"
    SchoolUplink *m_schoolUplink = nullptr; // none while no server is set
    QLabel *m_schoolStatus; // "Школьный сервер: не отправлено N"

    QMenu *m_fileMenu;
    QMenu *m_designerMenu;
    QMenu *m_actionsMenu;
    QMenu *m_helpMenu;
    HelpWindow *m_helpWindow = nullptr;
    QPointer<JournalWindow> m_journal;
    // The test the journal last graded the results against: a journal opened again in this run
    // grades against it too.
    std::optional<ResultRecord> m_journalRegrade;
    RemoteTestingSetup m_remoteSetup;

    // The tests and the results directory, as read at start or last set.
    QString TestsDir;
    QString ResultsDir;
};
