#pragma once

#include <QStringList>

#include <memory>
#include <optional>

class TFTestAdmin;

namespace StartUp {

// Answers --help and --version on standard output, before any window or display is needed; gives
// the exit status then, nothing when the program is to start.
std::optional<int> answerStandardOptions(const QStringList &arguments);

// Gives the application its title and icon.
void setUpApplication();

// Shows the About window as a splash, builds the main window while it is up, keeps the splash up
// until its time is over and then removes it. The main window is returned complete but not shown.
std::unique_ptr<TFTestAdmin> buildMainWindowUnderSplash();

} // namespace StartUp
