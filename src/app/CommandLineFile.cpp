#include "CommandLineFile.h"

#include "CommandGuard.h"
#include "UozmelAdmin.h"

using namespace Qt::StringLiterals;

void openCommandLineFile(TFTestAdmin &window, const QStringList &arguments)
{
    if (arguments.size() < 2)
        return;
    const QString path = arguments.at(1);
    // Tests and results share one layout: the extension tells them apart, as it does for the
    // file types of the desktop.
    const bool result = path.endsWith(u".ozr"_s, Qt::CaseInsensitive);
    guarded(&window, [&] { result ? window.viewResultFile(path) : window.openTestFile(path); });
}
