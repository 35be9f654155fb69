#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Room for the title bar and borders a window manager adds, while the window is not yet shown and
// its frame is unknown.
constexpr QSize FrameAllowance(16, 48);

} // namespace

void fitToScreen(QWidget &window, const QSize &wanted)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen)
        fitToArea(window, wanted, screen->availableGeometry());
    else
        window.resize(wanted);
}

void fitToArea(QWidget &window, const QSize &wanted, const QRect &available)
{
    const QSize frame = window.isVisible() ? window.frameGeometry().size() - window.size() : FrameAllowance;
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.resize(wanted.boundedTo(room));
}
