#include "StartUp.h"

#include "QtTranslations.h"
#include "UAbout.h"
#include "UozmelAdmin.h"

#include <QGuiApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

namespace StartUp {

void setUpApplication()
{
    // The title is the application's name: a display name set explicitly would be appended to every
    // window title on X11.
    QCoreApplication::setApplicationName(u"Ozmel"_s);
    // Ties the windows to the installed menu entry, whose icon and name the desktop then shows.
    QGuiApplication::setDesktopFileName(u"ozmel"_s);
    QGuiApplication::setWindowIcon(QIcon(u":/ozmel.png"_s));

    installQtTranslations();
}

std::unique_ptr<TFTestAdmin> buildMainWindowUnderSplash()
{
    auto splash = std::make_unique<TFAbout>();
    splash->showAsSplash();
    auto mainWindow = std::make_unique<TFTestAdmin>();
    splash->raise();
    splash->waitForSplashTime();
    splash.reset();
    return mainWindow;
}

} // namespace StartUp
