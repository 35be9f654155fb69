#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class TFTestAdmin;

// `ozmel [FILE]`, as a file manager starts the program for a file. The arguments are those left once
// Qt has taken its own options (-platform NAME, -style NAME, …); after "--" none is an option.

// What cannot be understood in the arguments: an option the program does not know or a second
// file; nothing when they can be used.
std::optional<QString> commandLineProblem(const QStringList &arguments);

// Opens the FILE: a result (.ozr) is shown in the result view and then its summary, as the results
// command shows one; any other file is opened in the editor as the open command opens a test.
// Errors are shown as those of any command and the program goes on. Nothing happens without a file.
void openCommandLineFile(TFTestAdmin &window, const QStringList &arguments);
