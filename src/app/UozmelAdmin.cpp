/*
 * Joins the test editor, as the central widget, to the menus and to the windows that view, run,
 * print and collect tests. The editor keeps the test; this window finds the editor's parts by
 * object name, puts its own handlers on the file commands so that the title follows the file, and
 * gives viewers and test runs a separate test object. TestsDir and ResultsDir are shared by the
 * choosers, the journal and the result files, and change through their setters. Construction has
 * an order: commands before menus, menus before the commands added to them later, the status label
 * before the uplink.
 */
#include "UozmelAdmin.h"

#include "CommandGuard.h"
#include "Dialogs.h"
#include "DirectoryEdit.h"
#include "FileChooser.h"
#include "FormatGrid.h"
#include "Grading.h"
#include "HelpWindow.h"
#include "JournalWindow.h"
#include "QuestionBankCommands.h"
#include "ResultRecovery.h"
#include "SchoolServerDialog.h"
#include "SchoolUplink.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "SummaryPrintCommands.h"
#include "UAbout.h"
#include "UFrTestEdit.h"
#include "UNastr.h"
#include "URemTesting.h"
#include "UTestNameEdit.h"
#include "UViewTest.h"
#include "tezUtils.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>

using namespace Qt::StringLiterals;

TFTestAdmin::TFTestAdmin(QWidget *parent) : QMainWindow(parent), FrETest(new TFrTestEdit(this))
{
    setObjectName(u"FTestAdmin"_s);
    setWindowTitle(u"Ozmel (администратор)"_s);
    setMinimumSize(720, 520);
    // The normal geometry, for when the window is restored from maximised.
    fitToScreen(*this, minimumSize());
    move(screen()->availableGeometry().center() - rect().center());
    FrETest->setObjectName(u"FrETest"_s);
    setCentralWidget(FrETest);
    // createMenus() adds the actions made here, so the two calls cannot change places.
    createCommands();
    createMenus();
    routeEditorFileCommands();
    editorPart<FileChooser>(u"ODialog"_s)->setFilter(u"файлы теста (*.ozt)"_s);
    editorPart<QPushButton>(u"BitBtn5"_s)->setToolTip(u"Сохранить"_s);
    editorPart<QPushButton>(u"BitBtn5"_s)->setStatusTip(u"Сохранить"_s);
    createJournalCommand();
    createRemoteTestingCommand();
    // Has to follow createMenus(), whose separator N27 marks the place for the new item, and
    // precede startSchoolUplink(), which writes to the label made here.
    createSchoolServerCommand();

    // The window is not shown yet; this records the state it will take when it is, and the
    // geometry set above stays for restoring it.
    setWindowState(windowState() | Qt::WindowMaximized);
    shareEditorHeight();

    // F1 anywhere in the window opens help at the same topic as "Содержание справки".
    auto *helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connectGuarded(helpKey, &QShortcut::activated, this, [this] { Ac_HelpExecute(); });

    // Read once per run; nothing is written until a close request or the directories dialog.
    const Settings settings;
    SetTestsDir(settings.testsDir());
    SetResultsDir(settings.resultsDir());
    startSchoolUplink();

    // The keyboard layout is left to the desktop: there is no portable way to switch it.
}

// The search goes through all descendants of the editor and needs both the type and the object
// name to match. The names are therefore a contract with the editor: renaming a part there breaks
// the lookup here at run time, not when compiling. The assertion stops debug builds, while a
// release build would return null.
template<typename Part> Part *TFTestAdmin::editorPart(const QString &name) const
{
    Part *part = FrETest->findChild<Part *>(name);
    Q_ASSERT(part);
    return part;
}

QAction *TFTestAdmin::addCommand(const QString &name, const QString &caption, const QString &hint)
{
    // An action whose parent is an action group joins that group by itself, so AcLAdmin must exist
    // before the first call.
    auto *command = new QAction(caption, AcLAdmin);
    command->setObjectName(name);
    command->setToolTip(hint);
    command->setStatusTip(hint);
    command->setProperty("category", u"General"_s);
    return command;
}

void TFTestAdmin::createCommands()
{
    AcLAdmin = new QActionGroup(this);
    AcLAdmin->setObjectName(u"AcLAdmin"_s);
    // The group is used as a plain collection; without this, it would be exclusive, as a new
    // QActionGroup is.
    AcLAdmin->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);

    Ac_About = addCommand(u"Ac_About"_s, u"О программе"_s, {});
    connectGuarded(Ac_About, &QAction::triggered, this, [this](bool) { Ac_AboutExecute(); });
    Ac_Nastr = addCommand(
        u"Ac_Nastr"_s, u"Каталоги"_s, u"Посмотреть / изменить каталоги для хранения тестов и результатов"_s);
    connectGuarded(Ac_Nastr, &QAction::triggered, this, [this](bool) { Ac_NastrExecute(); });
    Ac_Help = addCommand(u"Ac_Help"_s, u"Содержание справки"_s, u"Справка по системе Ozmel"_s);
    connectGuarded(Ac_Help, &QAction::triggered, this, [this](bool) { Ac_HelpExecute(); });
}

void TFTestAdmin::createMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(u"MainMenu1"_s);

    m_fileMenu = MainMenu1->addMenu(u"Ф&айл"_s);
    createEditorFileItems();
    m_fileMenu->addAction(Ac_Nastr);
    // Kept in a member because createSchoolServerCommand() later inserts its item in front of this
    // separator.
    N27 = m_fileMenu->addSeparator();
    N27->setObjectName(u"N27"_s);
    N3 = m_fileMenu->addAction(u"Завершить работу"_s);
    N3->setObjectName(u"N3"_s);
    connectGuarded(N3, &QAction::triggered, this, [this](bool) { N3Click(); });

    m_designerMenu = MainMenu1->addMenu(u"&Конструктор"_s);
    createDesignerMenu();
    m_actionsMenu = MainMenu1->addMenu(u"&Действия"_s);
    createViewerCommands();

    m_helpMenu = MainMenu1->addMenu(u"&Справка"_s);
    m_helpMenu->addAction(Ac_Help);
    m_helpMenu->addAction(Ac_About);

    // A command's hint shows when the pointer rests on its menu item. A menu hears of every change
    // of its items, also of those added later.
    for (QMenu *menu : { m_fileMenu, m_designerMenu, m_actionsMenu, m_helpMenu }) {
        menu->setToolTipsVisible(true);
        // The filter is how MainMenu1Change() gets to run: a menu receives ActionChanged when one
        // of its actions changes its text or its enabled state.
        menu->installEventFilter(this);
    }
}

void TFTestAdmin::createEditorFileItems()
{
    // The editor's own actions go into the menu, not copies, so a caption or an enabled state set
    // by the editor shows here as well.
    m_fileMenu->addActions({ editorPart<QAction>(u"Ac_NewTest"_s), editorPart<QAction>(u"Ac_LoadTest"_s),
        editorPart<QAction>(u"Ac_SaveTest"_s), editorPart<QAction>(u"Ac_SaveAs"_s) });
    m_importQuestionsAction = addCommand(u"importQuestionsAction"_s, u"&Импорт вопросов…"_s,
        u"Взять вопросы из файла GIFT, Aiken, Moodle XML, CSV, простого текста или документа Word и LibreOffice"_s);
    m_exportTestAction = addCommand(
        u"exportTestAction"_s, u"&Экспорт теста…"_s, u"Записать тест в файл GIFT, Moodle XML или CSV"_s);
    m_bankCommands = new QuestionBankCommands(FrETest, m_importQuestionsAction, m_exportTestAction, this);
    // An import can replace the test without passing through the rerouted file commands, so the
    // title is refreshed by this signal.
    connect(m_bankCommands, &QuestionBankCommands::testChanged, this, &TFTestAdmin::UpdateCaption);
    m_fileMenu->addSeparator();
    m_fileMenu->addActions({ m_importQuestionsAction, m_exportTestAction });
    N2 = m_fileMenu->addSeparator();
    N2->setObjectName(u"N2"_s);
    m_fileMenu->addAction(editorPart<QAction>(u"Ac_FontTune"_s));
}

void TFTestAdmin::routeEditorFileCommands()
{
    const std::pair<QAction *, void (TFTestAdmin::*)()> routes[] = {
        { editorPart<QAction>(u"Ac_NewTest"_s), &TFTestAdmin::FrETestAc_NewTestExecute },
        { editorPart<QAction>(u"Ac_LoadTest"_s), &TFTestAdmin::FrETestAc_LoadTestExecute },
        { editorPart<QAction>(u"Ac_SaveTest"_s), &TFTestAdmin::FrETestAc_SaveTestExecute },
        { editorPart<QAction>(u"Ac_SaveAs"_s), &TFTestAdmin::FrETestAc_SaveAsExecute },
    };
    for (const auto &[command, handler] : routes) {
        // The connections from the command to the editor are removed first. If they stayed, one
        // click would run the command twice, once in the editor and once through the handler here.
        QObject::disconnect(command, &QAction::triggered, FrETest, nullptr);
        connectGuarded(command, &QAction::triggered, this, [this, run = handler](bool) { (this->*run)(); });
    }
}

// This and the other rerouted commands share one pattern: the editor does the work, then the title
// is recomputed. They do not ask whether the work was cancelled, because UpdateCaption() reads the
// state the test is in afterwards.
void TFTestAdmin::FrETestAc_NewTestExecute()
{
    FrETest->Ac_NewTestExecute();
    UpdateCaption();
}

void TFTestAdmin::FrETestAc_LoadTestExecute()
{
    FrETest->Ac_LoadTestExecute();
    UpdateCaption();
}

void TFTestAdmin::openTestFile(const QString &path)
{
    FrETest->loadTestFile(path);
    UpdateCaption();
}

void TFTestAdmin::FrETestAc_SaveTestExecute()
{
    FrETest->Ac_SaveTestExecute();
    UpdateCaption();
}

void TFTestAdmin::FrETestAc_SaveAsExecute()
{
    FrETest->Ac_SaveAsExecute();
    UpdateCaption();
}

void TFTestAdmin::UpdateCaption()
{
    // Taken from the test itself, so a call after a cancelled command gives the same title again.
    // A test at /t/a.ozt gives "Ozmel (администратор) - /t/a.ozt"; an empty or blank file name
    // leaves the bare title.
    const QString path = FrETest->Test().FileName().trimmed();
    QString caption = u"Ozmel (администратор)"_s;
    if (!path.isEmpty())
        caption += u" - "_s + QDir::toNativeSeparators(path);
    setWindowTitle(caption);
}

void TFTestAdmin::MainMenu1Change()
{
    // The in-place editor of the grid's column 1. When it is hidden nothing is being typed there,
    // and the frequent menu changes cost no more than this check.
    QWidget *questEditor = editorPart<TTEZFormatStringGrid>(u"sg_q"_s)->Columns(1)->Editor();
    if (!questEditor->isVisible())
        return;
    // The text typed so far goes into the cell first, so the question is stored with all of it.
    editorPart<TTEZFormatStringGrid>(u"sg_q"_s)->EndCellEdit();
    FrETest->StoreQuest(FrETest->CurrentQuest());
    // Hidden last, after its text has reached the cell and the cell has reached the question.
    questEditor->hide();
}

bool TFTestAdmin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ActionChanged)
        guarded(this, [this] { MainMenu1Change(); });
    // The event is passed on in every case, since the menu still has to update its own item.
    return QMainWindow::eventFilter(watched, event);
}

// Tells whether the window may close: at once for an unmodified test, otherwise by the answer to
// the save question. "Yes" depends on the saving succeeding, "No" gives up the changes, and any
// other answer keeps the window open.
bool TFTestAdmin::WMClose()
{
    if (!FrETest->Modified())
        return true;
    switch (FrETest->AskSaveChanges()) {
    case Dialogs::Yes:
        // A test that cannot be written keeps the window open, told why unless its file cannot
        // be created at all.
        return FrETest->SaveTest(TFrTestEdit::CreateFailure::Dropped);
    case Dialogs::No:
        return true;
    default:
        return false;
    }
}

void TFTestAdmin::createDesignerMenu()
{
    // The order here is the order in the menu, and a null command marks a separator. The names are
    // given to the separators alone; a command keeps the object name the editor gave it, by which
    // editorPart() finds it.
    const std::pair<QAction *, QString> items[] = {
        { editorPart<QAction>(u"Ac_AddQuest"_s), u"N9"_s },
        { editorPart<QAction>(u"Ac_DelQuest"_s), u"N10"_s },
        { nullptr, u"N11"_s },
        { editorPart<QAction>(u"Ac_AddAnswer"_s), u"N12"_s },
        { editorPart<QAction>(u"Ac_DelAnswer"_s), u"N13"_s },
        { nullptr, u"N14"_s },
        { editorPart<QAction>(u"Ac_LoadPicture"_s), u"N15"_s },
        { editorPart<QAction>(u"Ac_DeletePicture"_s), u"N16"_s },
        { nullptr, u"N19"_s },
        { editorPart<QAction>(u"Ac_EditTestName"_s), u"N20"_s },
        { nullptr, u"N25"_s },
        { editorPart<QAction>(u"Ac_Rollback"_s), u"N26"_s },
    };
    for (const auto &[command, name] : items) {
        // A menu item is the command itself; a separator is an item of its own.
        if (command)
            m_designerMenu->addAction(command);
        else
            m_designerMenu->addSeparator()->setObjectName(name);
    }
}

void TFTestAdmin::shareEditorHeight()
{
    // The window reaches its maximised size only once it is shown, so the two areas share every
    // change of height until the teacher first moves the boundary; from then on the answer area
    // keeps its height, as the editor does on its own.
    QSplitter *splitter = editorPart<QSplitter>(u"Splitter1"_s);
    const int total = editorPart<QWidget>(u"Panel2"_s)->height() + editorPart<QWidget>(u"Panel4"_s)->height();
    // An odd pixel goes to the upper area: a total of 401 gives the answers 200 and the questions
    // 201.
    const int answerArea = total / 2;
    splitter->setSizes({ total - answerArea, answerArea });
    splitter->setStretchFactor(1, 1);
    // The connection removes itself after the first move, so the stretch factor is changed once
    // and later moves cost nothing.
    connect(
        splitter, &QSplitter::splitterMoved, this, [splitter] { splitter->setStretchFactor(1, 0); },
        Qt::SingleShotConnection);
}

void TFTestAdmin::closeEvent(QCloseEvent *event)
{
    // Starts as false, so the window stays open unless WMClose() runs to its end and allows the
    // closing.
    bool closes = false;
    guarded(this, [&] { closes = WMClose(); });
    // Stored on every close request, whether the window then closes or not.
    guarded(this, [&] { SaveDirSettings(); });
    if (closes)
        event->accept();
    else
        event->ignore();
}

void TFTestAdmin::Ac_AboutExecute()
{
    ShowAbout();
}

void TFTestAdmin::Ac_HelpExecute()
{
    // Made on first use and kept, so later calls bring the same window back to its first topic. As
    // a child it is destroyed with this window.
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(this);
    m_helpWindow->showFirstTopic();
}

void TFTestAdmin::Ac_NastrExecute()
{
    TFNastr dialog(this);
    dialog.DE1->setText(TestsDir);
    dialog.DE2->setText(ResultsDir);
    if (dialog.exec() == QDialog::Accepted) {
        // By the time the dialog is accepted its boxes hold the checked paths, made absolute and
        // without a final separator, so they are taken as they stand.
        SetTestsDir(dialog.DE1->text());
        SetResultsDir(dialog.DE2->text());
        // An open journal goes over to the directories now set.
        if (m_journal && m_journal->isVisible())
            openJournal();
    }
    // Reached after Cancel as well, and then the unchanged directories are written.
    SaveDirSettings();
}

void TFTestAdmin::SetTestsDir(const QString &path)
{
    CreateDirPath(path);
    TestsDir = path;
    // The question-bank commands read their starting folder from this chooser, so import and
    // export follow a new tests directory without being told.
    editorPart<FileChooser>(u"ODialog"_s)->setDirectory(path);
    editorPart<FileChooser>(u"SDialog"_s)->setDirectory(path);
}

void TFTestAdmin::SetResultsDir(const QString &path)
{
    CreateDirPath(path);
    // No chooser is told here: the journal, the result file names and the results chooser read
    // ResultsDir each time they are used.
    ResultsDir = path;
}

void TFTestAdmin::SaveDirSettings()
{
    Settings settings;
    if (!settings.writeDirs(TestsDir, ResultsDir))
        Dialogs::error(this,
            u"Не могу записать настройки в файл\r%1\rВыбранные каталоги действуют только до конца работы программы."_s
                .arg(settings.location()));
}

void TFTestAdmin::N3Click()
{
    // close() leads to closeEvent(), so the menu item asks the same save question as the window's
    // close box.
    close();
}

void TFTestAdmin::createJournalCommand()
{
    m_journalAction = addCommand(u"journalAction"_s, u"Журнал результатов"_s,
        u"Все результаты тестирования в одной таблице: оценки, статистика по вопросам, сверка с тестом"_s);
    connectGuarded(m_journalAction, &QAction::triggered, this, [this](bool) { openJournal(); });
    m_actionsMenu->addAction(m_journalAction);
}

void TFTestAdmin::openJournal()
{
    // Results that could not be written where they belong wait in the recovery folder.
    const QStringList folders { ResultsDir, resultRecoveryDir() };
    std::optional<QRect> geometry;
    // The folders are given to the journal when it is made, so a change of any of them means
    // making a new one. With the same folders the existing window is merely brought forward.
    if (m_journal && (m_journal->resultFolders() != folders || m_journal->testsDir() != TestsDir)) {
        // The place on screen is carried over when the old journal was visible; after a hidden one
        // the new journal opens with its own geometry.
        if (m_journal->isVisible())
            geometry = m_journal->geometry();
        // The test below needs m_journal to read as null once the window is destroyed, as a
        // QPointer does; with a plain pointer the journal would not be made again.
        delete m_journal;
    }
    if (!m_journal) {
        m_journal = new JournalWindow(folders, TestsDir, this);
        if (geometry)
            m_journal->setGeometry(*geometry);
        // The test last used for regrading is remembered outside the journal, so it survives the
        // rebuilding. It is restored before the signal is connected, and so is not reported back
        // as a new choice.
        if (m_journalRegrade)
            m_journal->regradeAgainst(*m_journalRegrade);
        connect(m_journal, &JournalWindow::regraded, this,
            [this](const ResultRecord &test) { m_journalRegrade = test; });
    }
    m_journal->show();
    // show() does nothing for a window that is already visible; raising and activating bring it
    // out from behind the others.
    m_journal->raise();
    m_journal->activateWindow();
}

void TFTestAdmin::createViewerCommands()
{
    Ac_ViewTest = addCommand(
        u"Ac_ViewTest"_s, u"Простой просмотр"_s, u"Простой просмотр вопросов и вариантов ответов теста"_s);
    connectGuarded(Ac_ViewTest, &QAction::triggered, this, [this](bool) { Ac_ViewTestExecute(); });
    Ac_Testing = addCommand(u"Ac_Testing"_s, u"Выполнить тест"_s, u"Выполнить тест"_s);
    connectGuarded(Ac_Testing, &QAction::triggered, this, [this](bool) { Ac_TestingExecute(); });
    Ac_ViewAnswers = addCommand(
        u"Ac_ViewAnswers"_s, u"Просмотр результатов тестирования"_s, u"Просмотр ответов студентов"_s);
    connectGuarded(Ac_ViewAnswers, &QAction::triggered, this, [this](bool) { Ac_ViewAnswersExecute(); });

    // No directory is given here, because the results directory is not read yet while the menus
    // are built; Ac_ViewAnswersExecute() sets it before each use.
    OD_ozr = new FileChooser(FileChooser::Kind::OpenFile,
        { u"Открытие файла с результатами тестирования"_s, {}, u"результаты тестирования (*.ozr)"_s,
            u"ozr"_s },
        this);
    OD_ozr->setObjectName(u"OD_ozr"_s);

    m_actionsMenu->addAction(Ac_ViewTest);
    m_actionsMenu->addAction(Ac_Testing);
    m_actionsMenu->addAction(Ac_ViewAnswers);
    // The captions follow the editor's test; they are seen only in this menu.
    connect(m_actionsMenu, &QMenu::aboutToShow, this, [this] {
        guarded(this, [this] {
            Ac_ViewTestUpdate();
            Ac_TestingUpdate();
        });
    });
    // The captions are also set once now, so that they are right before the menu first opens.
    Ac_ViewTestUpdate();
    Ac_TestingUpdate();
}

// A caption that really changes sends ActionChanged to the menu, and through the event filter this
// stores a question still being typed.
void TFTestAdmin::Ac_ViewTestUpdate()
{
    Ac_ViewTest->setText(
        FrETest->Test().QuestCount() > 0 ? u"Просмотреть тест"_s : u"Открыть и просмотреть тест"_s);
}

void TFTestAdmin::Ac_TestingUpdate()
{
    Ac_Testing->setText(
        FrETest->Test().QuestCount() > 0 ? u"Выполнить тест"_s : u"Открыть и выполнить тест"_s);
}

// Fills the caller's test from the editor, or from a chosen file when the editor's test has no
// questions. Gives false when the chooser is cancelled or the file cannot be loaded, and the
// caller must then stop. A chosen file is not put into the editor, which stays empty.
bool TFTestAdmin::takeTestForViewing(TozmTest &test)
{
    // What the tables hold but have not yet given to the test is part of the test the teacher sees.
    FrETest->storeEdits();
    if (FrETest->Test().QuestCount() > 0) {
        test.Assign(FrETest->Test());
        return true;
    }
    const QString path = editorPart<FileChooser>(u"ODialog"_s)->choose();
    return !path.isEmpty() && loadForViewing(test, path, this);
}

void TFTestAdmin::Ac_ViewTestExecute()
{
    TozmTest test;
    if (takeTestForViewing(test))
        ExecuteViewTest(test, vmView, 0, this);
}

void TFTestAdmin::Ac_TestingExecute()
{
    TozmTest test;
    if (!takeTestForViewing(test))
        return;
    // These two calls act on the local test, so neither old choices nor the new order of questions
    // reach the editor's test.
    test.clearChosen();
    test.Shuffle();
    TStudNameTime nameTime;
    if (!InputStudNameTime(nameTime, this))
        return;
    test.setStudName(nameTime.StudName);
    // Must follow setStudName(), as the name is read back from the test to form the file name. It
    // points the test at a file in the results directory, in place of the name it came with.
    test.setFileName(MakeResultFileName(ResultsDir, test.StudName(), test.TestName()));
    // The printable results follow a run that ended with Ok; any other ending shows nothing more.
    if (ExecuteViewTest(test, vmTesting, nameTime.TimeLimit, this) == ViewResult::Ok)
        showPrintableTestResults(test, this);
}

void TFTestAdmin::Ac_ViewAnswersExecute()
{
    // Set on every use, so a results directory changed since the last time is taken up.
    OD_ozr->setDirectory(ResultsDir);
    const QString path = OD_ozr->choose();
    if (!path.isEmpty())
        viewResultFile(path);
}

// The leading :: in the call is needed, because inside the class this method's name hides the free
// function.
void TFTestAdmin::viewResultFile(const QString &path)
{
    ::viewResultFile(path, this, showPrintableTestResults);
}

void TFTestAdmin::createRemoteTestingCommand()
{
    Ac_RemoteTesting = addCommand(
        u"Ac_RemoteTesting"_s, u"Удалённое тестирование"_s, u"Запустить выполнение теста по сети"_s);
    connectGuarded(Ac_RemoteTesting, &QAction::triggered, this, [this](bool) { Ac_RemoteTestingExecute(); });
    N31 = m_actionsMenu->addSeparator();
    N31->setObjectName(u"N31"_s);
    m_actionsMenu->addAction(Ac_RemoteTesting);
}

void TFTestAdmin::Ac_RemoteTestingExecute()
{
    TozmTest test;
    if (!takeTestForViewing(test))
        return;
    // Earlier choices are cleared as for a local run, but the questions are handed over in their
    // own order: there is no Shuffle() here.
    test.clearChosen();
    RunRemoteTesting(test, this, m_remoteSetup);
}

void TFTestAdmin::createSchoolServerCommand()
{
    m_schoolServerAction = addCommand(u"schoolServerAction"_s, u"&Школьный сервер…"_s,
        u"Отправлять результаты тестирования и на сервер PostgreSQL школы"_s);
    connectGuarded(m_schoolServerAction, &QAction::triggered, this, [this](bool) { schoolServerExecute(); });
    // Placed before the separator, the item stands right under the directories command instead of
    // at the end of the menu.
    m_fileMenu->insertAction(N27, m_schoolServerAction);
    m_schoolStatus = new QLabel(this);
    m_schoolStatus->setObjectName(u"schoolStatus"_s);
    // A permanent widget stays visible while the menu hints pass through the status bar as
    // temporary messages.
    statusBar()->addPermanentWidget(m_schoolStatus);
}

void TFTestAdmin::schoolServerExecute()
{
    // The settings are read from storage at each opening, so the form shows what was last stored.
    SchoolServerDialog dialog(SchoolServerSettings::read(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // If the settings cannot be written, the method leaves before the restart and the uplink
    // already running goes on with its old ones.
    if (!dialog.settings().write()) {
        Dialogs::error(this, u"Не могу записать настройки в файл\r%1"_s.arg(Settings().location()));
        return;
    }
    startSchoolUplink();
}

void TFTestAdmin::startSchoolUplink()
{
    // The old uplink goes before a new one is made, so two do not exist side by side. At the first
    // call there is none, and deleting null does nothing.
    delete m_schoolUplink;
    // Needed because the new settings may have no server: showSchoolStatus() tests this pointer
    // and must not find the deleted object.
    m_schoolUplink = nullptr;
    const SchoolServerSettings settings = SchoolServerSettings::read();
    if (settings.configured()) {
        m_schoolUplink = new SchoolUplink(settings, this);
        m_schoolUplink->installAsHook();
        connect(m_schoolUplink, &SchoolUplink::waitingChanged, this, &TFTestAdmin::showSchoolStatus);
    }
    // Called with or without an uplink, so the label is hidden once sending is switched off and is
    // right before the first waitingChanged.
    showSchoolStatus();
}

void TFTestAdmin::showSchoolStatus()
{
    // -1 stands for no uplink and hides the label, so the text made with it below is not seen. An
    // uplink with nothing waiting gives 0, and the label stays visible with that number.
    const int waiting = m_schoolUplink ? m_schoolUplink->waiting() : -1;
    m_schoolStatus->setVisible(waiting >= 0);
    m_schoolStatus->setText(u"Школьный сервер: не отправлено %1"_s.arg(waiting));
    m_schoolStatus->setToolTip(m_schoolUplink ? m_schoolUplink->problem() : QString());
    // Set again on each change, so a screen reader gets the current count, and the problem as its
    // description.
    m_schoolStatus->setAccessibleName(m_schoolStatus->text());
    m_schoolStatus->setAccessibleDescription(m_schoolStatus->toolTip());
}
