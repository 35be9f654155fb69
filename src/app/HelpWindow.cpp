/*
 * Shows the help pages built into the program's resources in a text browser with its own window
 * and tool bar. The browser keeps the history, and its signals switch the back and forward actions
 * on and off. The constructor loads no page; showFirstTopic() does, and then brings the window to
 * the front.
 */
#include "HelpWindow.h"

#include "CommandGuard.h"
#include "ScreenFit.h"

#include <QAction>
#include <QFile>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString helpStyleSheet()
{
    // Without the style resource the result is empty and pages keep the browser's default look.
    QFile file(u":/help/help.css"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The window flag makes this a separate window although it has an owner as parent.
HelpWindow::HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(u"HelpWindow"_s);
    setWindowTitle(u"Справка"_s);
    fitToScreen(*this, QSize(760, 600));

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(u"helpBrowser"_s);
    // Set before any page is loaded, because a document applies its default style sheet only to
    // HTML set afterwards.
    m_browser->document()->setDefaultStyleSheet(helpStyleSheet());
    m_browser->document()->setDocumentMargin(12);
    m_browser->setOpenExternalLinks(true);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *contents = toolBar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), u"Содержание"_s);
    QAction *back = toolBar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), u"Назад"_s);
    QAction *forward = toolBar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), u"Вперёд"_s);
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    // There is no history yet; the browser's signals enable these later.
    back->setEnabled(false);
    forward->setEnabled(false);
    connectGuarded(contents, &QAction::triggered, this, [this](bool) { m_browser->setSource(firstTopic()); });
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_browser);
}

QUrl HelpWindow::firstTopic()
{
    return QUrl(u"qrc:/help/index.html"_s);
}

void HelpWindow::showFirstTopic()
{
    m_browser->setSource(firstTopic());
    // Only a hidden window is centred over its owner; one already open stays where the user put
    // it. For an owner centred at (800, 500) and a 760 by 600 window, the corner goes to (421,
    // 201).
    if (!isVisible() && parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    show();
    // An open window may lie behind others, where show() alone would change nothing.
    raise();
    activateWindow();
}
