#include "CommandLineFile.h"

#include "CommandGuard.h"
#include "UozmelAdmin.h"

void openCommandLineFile(TFTestAdmin &window, const QStringList &arguments)
{
    if (arguments.size() < 2)
        return;
    const QString path = arguments.at(1);
    guarded(&window, [&] { window.openTestFile(path); });
}
