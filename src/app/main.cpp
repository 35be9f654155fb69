#include "CommandLineFile.h"
#include "GuardedApplication.h"
#include "StandardOptions.h"
#include "StartUp.h"
#include "UozmelAdmin.h"

#include <QTimer>

int main(int argc, char **argv)
{
    if (const std::optional<int> status
        = StartUp::answerStandardOptions(StandardOptions::argumentsOf(argc, argv)))
        return *status;
    GuardedApplication application(argc, argv);
    StartUp::setUpApplication();
    const std::unique_ptr<TFTestAdmin> mainWindow = StartUp::buildMainWindowUnderSplash();
    mainWindow->show();
    // The file opens once the message loop runs, so its windows and boxes behave as a command's.
    QTimer::singleShot(0, mainWindow.get(),
        [window = mainWindow.get()] { openCommandLineFile(*window, QCoreApplication::arguments()); });
    return GuardedApplication::exec();
}
