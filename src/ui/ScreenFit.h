#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Sizes a top-level window to `wanted`, and bounds its minimum size, so that the window with its
// frame fits the available area of its screen (the screen less task bars and panels); a window
// wanted larger than the screen opens as large as the screen allows.
void fitToScreen(QWidget &window, const QSize &wanted);
// The same for a given available area.
void fitToArea(QWidget &window, const QSize &wanted, const QRect &available);
