#pragma once

#include "StandardOptions.h"

#include <QStringList>

#include <memory>
#include <optional>

class TFTestAdmin;

namespace StartUp {

// --help, --version, the form of command-line errors and the check for a display, answered before
// any window or display is needed.
const StandardOptions &standardOptions();

// Gives the application its title and icon.
void setUpApplication();

// Shows the About window as a splash, builds the main window while it is up, keeps the splash up
// until its time is over and then removes it. The main window is returned complete but not shown.
std::unique_ptr<TFTestAdmin> buildMainWindowUnderSplash();

} // namespace StartUp
