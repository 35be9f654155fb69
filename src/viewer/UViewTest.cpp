#include "UViewTest.h"

#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "FileOutcome.h"
#include "Grading.h"
#include "ResultRecovery.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

QString captionOf(TViewMode mode)
{
    switch (mode) {
    case vmView:
        return u"Просмотр теста"_s;
    case vmTesting:
        return u"Тестирование"_s;
    case vmResults:
        return u"Просмотр результата тестирования"_s;
    }
    return {};
}

bool confirmedWithNoAsDefault(QWidget *parent, const QString &text)
{
    return Dialogs::ask(parent,
               { u"Подтверждение"_s, text, Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No })
        == Dialogs::Yes;
}

} // namespace

TFViewTest::TFViewTest(TViewMode mode, quint16 timeLimit, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint),
      Viewer(new TFrViewTest(mode, timeLimit, this)),
      Panel1(new QWidget(this)),
      BitBtn1(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), u"OK"_s, Panel1)),
      BitBtn2(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), u"Отмена"_s, Panel1)),
      Mode(mode)
{
    setObjectName(u"FViewTest"_s);
    setWindowTitle(captionOf(mode));
    Viewer->setObjectName(u"Viewer"_s);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setFixedHeight(34);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setDefault(true);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn2->setAutoDefault(false);
    BitBtn2->setVisible(mode == vmTesting);
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this](bool) { BitBtn1Click(); });
    connectGuarded(BitBtn2, &QPushButton::clicked, this, [this](bool) { BitBtn2Click(); });
    // Page Up, Page Down and the time key work from OK and Отмена too.
    addActions(Viewer->keyActions());

    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(6, 4, 6, 4);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Viewer, 1);
    column->addWidget(Panel1);

    // The dialog fills the desktop's work area, also where no window manager maximises it.
    setGeometry(screen()->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool TFViewTest::event(QEvent *event)
{
    if (event->type() == WM_TESTTIMEUP) {
        guarded(this, [this] { WMTestTimeUp(); });
        return true;
    }
    return QDialog::event(event);
}

void TFViewTest::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TFViewTest::FormActivate()
{
    // Lay the frame out at the window's final size before the first question is seen.
    layout()->activate();
    // Space and the arrows answer at once, without Tab first.
    Viewer->focusVariants();
}

void TFViewTest::closeEvent(QCloseEvent *event)
{
    // The close box, Alt+F4 and the system menu ask as Отмена does; only the handlers close.
    event->ignore();
    guarded(this, [this] { BitBtn2Click(); });
}

void TFViewTest::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only a visible Отмена answers Esc.
        if (BitBtn2->isVisible())
            guarded(this, [this] { BitBtn2Click(); });
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFViewTest::BitBtn1Click()
{
    if (m_finished || m_storing)
        return;
    const TozmTest &test = Viewer->test();
    if (Mode == vmTesting && Viewer->secondsLeft() != 0 && test.AnsweredCount() < test.QuestCount()) {
        const bool sure = confirmedWithNoAsDefault(
            this, u"Не на все вопросы теста были даны ответы\rВы действительно хотите завершить тест?"_s);
        // The time may have run out while the question was open, which has stored the test.
        if (!sure || m_finished)
            return;
    }
    Viewer->StopClock();
    if (Mode != vmTesting) {
        finish(Accepted);
        return;
    }
    // No second store starts while this one asks for a name or reports a failure.
    const QScopedValueRollback<bool> storing(m_storing, true);
    storeResult();
}

void TFViewTest::storeResult()
{
    TozmTest &test = Viewer->test();
    QString path = test.FileName();
    if (path.isEmpty()) {
        path = Dialogs::provider().saveFileName(
            this, { u"Сохранение теста"_s, {}, u"результаты тестирования (*.ozr)"_s, u"ozr"_s });
        if (path.isEmpty())
            return;
    } else if (QFileInfo(path).isFile()) {
        // The name was free when the test began; a program sharing the folder may have stored a
        // student of the same name since, whose result must stay.
        path = MakeResultFileName(QFileInfo(path).absolutePath(), test.StudName(), test.TestName());
    }

    const ResultWrite write = saveResultWithRecovery(test, path);
    if (write.outcome.succeeded()) {
        finish(Accepted);
        return;
    }
    const QString failure = write.outcome.message();
    if (write.recoveryCopy.isEmpty()) {
        Dialogs::error(this,
            failure
                + u"\rРезервную копию результата записать тоже не удалось.\rНажмите OK, чтобы попробовать ещё раз."_s);
        return;
    }
    Dialogs::error(this, failure + u"\rРезультат записан в резервную папку:\r"_s + write.recoveryCopy);
    finish(Accepted);
}

void TFViewTest::BitBtn2Click()
{
    if (m_finished || m_storing)
        return;
    if (Mode == vmTesting) {
        const bool sure = confirmedWithNoAsDefault(
            this, u"Вы действительно хотите завершить тестирование\rбез записи результата?"_s);
        if (!sure || m_finished)
            return;
    }
    finish(Rejected);
}

void TFViewTest::WMTestTimeUp()
{
    BitBtn1Click();
}

void TFViewTest::finish(DialogCode result)
{
    m_finished = true;
    // A question still open would otherwise outlive the run it asks about.
    for (QDialog *box : findChildren<QDialog *>())
        if (box->isVisible())
            box->reject();
    done(result);
}

ViewResult ExecuteViewTest(TozmTest &test, TViewMode mode, quint16 timeLimit, QWidget *parent)
{
    if (test.QuestCount() <= 0)
        return ViewResult::NotShown;
    TFViewTest dialog(mode, timeLimit, parent);
    dialog.Viewer->SetTest(test);
    // A student hears the title when the run starts: the test and the name, not where the result goes.
    if (mode == vmTesting)
        dialog.setWindowTitle(u"%1 - %2 - %3"_s.arg(
            dialog.windowTitle(), fromCp1251(test.TestName()), fromCp1251(test.StudName())));
    else if (!test.FileName().isEmpty())
        dialog.setWindowTitle(dialog.windowTitle() + u" - "_s + test.FileName());
    const int result = dialog.exec();
    test.Assign(dialog.Viewer->test());
    return result == QDialog::Accepted ? ViewResult::Ok : ViewResult::Cancel;
}

bool loadForViewing(TozmTest &test, const QString &path, QWidget *parent)
{
    const FileOutcome outcome = loadTestFile(test, path);
    if (outcome.succeeded())
        return true;
    if (!showFileError(parent, outcome)) {
        Dialogs::ask(parent,
            { u"Ошибка"_s, ResultMessages.at(outcome.code).toString(), Dialogs::Icon::NoIcon, Dialogs::Ok });
    }
    return false;
}

void viewResultFile(const QString &path, QWidget *parent, ShowSummary showSummary)
{
    TozmTest result;
    if (!loadForViewing(result, path, parent))
        return;
    ExecuteViewTest(result, vmResults, 0, parent);
    showSummary(result, parent);
}
