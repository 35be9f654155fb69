#include "CommandLineFile.h"
#include "GuardedApplication.h"
#include "StandardOptions.h"
#include "StartUp.h"
#include "UozmelAdmin.h"

#include <QTimer>

int main(int argc, char **argv)
{
    const QStringList rawArguments = StandardOptions::argumentsOf(argc, argv);
    const StandardOptions &options = StartUp::standardOptions();
    if (const std::optional<int> status = options.answer(rawArguments))
        return *status;
    if (const std::optional<int> status = options.refuseWithoutDisplay(rawArguments))
        return *status;
    GuardedApplication application(argc, argv);
    // Qt has taken its own options out of the arguments by now.
    const QStringList arguments = QCoreApplication::arguments();
    if (const std::optional<QString> problem = commandLineProblem(arguments))
        return options.usageError(*problem);
    StartUp::setUpApplication();
    const std::unique_ptr<TFTestAdmin> mainWindow = StartUp::buildMainWindowUnderSplash();
    mainWindow->show();
    // The file opens once the message loop runs, so its windows and boxes behave as a command's.
    QTimer::singleShot(0, mainWindow.get(),
        [window = mainWindow.get(), arguments] { openCommandLineFile(*window, arguments); });
    return GuardedApplication::exec();
}
