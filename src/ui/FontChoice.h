#pragma once

#include <QFont>

// A font chooser lists installed faces only: opened on a family that the system substitutes (such as
// "Courier New", which fontconfig maps to Liberation Mono) it marks another face, and confirming it
// unchanged would switch the font. These two keep passing through the chooser from changing it.

// The font to open the chooser on: `font` with the family it actually resolves to.
QFont fontAsInstalled(const QFont &font);

// What the chooser gives back when it was opened on fontAsInstalled(initial) and confirmed with
// `confirmed`: the initial font itself when nothing was changed.
QFont fontChosen(const QFont &initial, const QFont &confirmed);
