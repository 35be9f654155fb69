#pragma once

#include <QStringList>

class TFTestAdmin;

// `ozmel FILE`, as a file manager starts the program for a file: the file is opened in the main
// window as its commands open one. Errors are shown as those of any command and the program goes
// on. Nothing happens without a file.
void openCommandLineFile(TFTestAdmin &window, const QStringList &arguments);
