#include "StartUp.h"

#include "QtTranslations.h"
#include "StandardOptions.h"
#include "UAbout.h"
#include "UozmelAdmin.h"

#include <QGuiApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

namespace StartUp {

const StandardOptions &standardOptions()
{
    static const StandardOptions options(u"ozmel"_s,
        u"Usage: ozmel [FILE]\n"
        "Builds multiple-choice tests, tests students and looks through their results.\n"
        "FILE is opened at start: a result (.ozr) in the result view, any other file\n"
        "as a test in the editor.\n"
        "  -h, --help   show this help and exit\n"
        "  --version    show the version and exit\n"
        "Qt's own options, such as -platform NAME, are taken as well.\n"_s);
    return options;
}

void setUpApplication()
{
    // The title is the application's name: a display name set explicitly would be appended to every
    // window title on X11.
    QCoreApplication::setApplicationName(u"Ozmel"_s);
    // Ties the windows to the installed menu entry (its id is the Wayland app id, matched by the
    // desktop and the software centre), whose icon and name the desktop then shows.
    QGuiApplication::setDesktopFileName(u"ru.tez.Ozmel"_s);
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
