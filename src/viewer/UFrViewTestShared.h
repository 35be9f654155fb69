#pragma once

#include "UFrViewTest.h"

#include <QPalette>

// What the files of the viewer frame share: where the variants stand and how colours are set.
namespace ViewerFrame {

// The variants' column: a radio button, then its label.
constexpr int radioLeft = 5;
constexpr int radioWidth = 16;
constexpr int labelLeft = radioLeft + radioWidth + 2;

void setTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour);

} // namespace ViewerFrame
