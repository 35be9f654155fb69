#include "StartUp.h"

#include "UAbout.h"
#include "UozmelAdmin.h"

#include <QGuiApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

namespace StartUp {

void setUpApplication()
{
    QGuiApplication::setApplicationDisplayName(u"Ozmel"_s);
    QGuiApplication::setWindowIcon(QIcon(u":/ozmel.png"_s));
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
