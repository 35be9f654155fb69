#pragma once

#include <QStringList>

class TFTestAdmin;

// `ozmel FILE`, as a file manager starts the program for a file: a result (.ozr) is shown in the
// result view and then its summary, as the results command shows one; any other file is opened in
// the editor as the open command opens a test. Errors are shown as those of any command and the
// program goes on. Nothing happens without a file.
void openCommandLineFile(TFTestAdmin &window, const QStringList &arguments);
