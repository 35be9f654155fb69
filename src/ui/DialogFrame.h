#pragma once

#include <Qt>

// The frame of the program's fixed-size dialogs: a title bar with the system menu and the close
// button, and no minimise or maximise buttons.
inline constexpr Qt::WindowFlags FixedDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
