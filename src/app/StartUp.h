#pragma once

#include <memory>

class TFTestAdmin;

namespace StartUp {

// Gives the application its title and icon.
void setUpApplication();

// Shows the About window as a splash, builds the main window while it is up, keeps the splash up
// until its time is over and then removes it. The main window is returned complete but not shown.
std::unique_ptr<TFTestAdmin> buildMainWindowUnderSplash();

} // namespace StartUp
