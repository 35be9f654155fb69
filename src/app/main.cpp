#include "GuardedApplication.h"
#include "StartUp.h"
#include "UozmelAdmin.h"

int main(int argc, char **argv)
{
    GuardedApplication application(argc, argv);
    StartUp::setUpApplication();
    const std::unique_ptr<TFTestAdmin> mainWindow = StartUp::buildMainWindowUnderSplash();
    mainWindow->show();
    return GuardedApplication::exec();
}
