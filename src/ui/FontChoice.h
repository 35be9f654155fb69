#pragma once

#include <QFont>

class QWidget;

// A font chooser lists installed faces only: opened on a family that the system substitutes (such as
// "Courier New", which fontconfig maps to Liberation Mono) it marks another face, and confirming it
// unchanged would switch the font. These two keep passing through the chooser from changing it.

// The font to open the chooser on: `font` with the family it actually resolves to.
QFont fontAsInstalled(const QFont &font);

// What the chooser gives back when it was opened on fontAsInstalled(initial) and confirmed with
// `confirmed`: the initial font itself when nothing was changed.
QFont fontChosen(const QFont &initial, const QFont &confirmed);

// Qt's own font chooser with its style names ("Bold Italic" becomes "Жирный курсив") and its sample
// text in Russian, like the rest of the program; the font chosen is the same.
void showInRussian(QWidget &chooser);

// A style name of the font database in Russian, word by word; a word it does not know stays.
QString russianStyleName(const QString &style);
