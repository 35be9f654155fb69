#pragma once

#include "Settings.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>
#include <variant>

class QWidget;

// The colour of a font as the settings number it: red + 256 * green + 65536 * blue for an explicit
// colour, or the lowest 32-bit number plus a system colour's index for a colour of the palette.
class FontColour
{
public:
    FontColour() = default; // the window text colour
    explicit FontColour(QColor colour) : m_colour(colour) { }
    explicit FontColour(QPalette::ColorRole role) : m_colour(role) { }

    // Empty for a number that names no colour: a system colour without a palette role, or bits
    // above the 24 of red, green and blue.
    static std::optional<FontColour> fromNumber(int number);
    int number() const;

    // The colour to draw with in a widget of that palette.
    QColor resolved(const QPalette &palette) const;

    friend bool operator==(const FontColour &, const FontColour &) = default;

private:
    std::variant<QPalette::ColorRole, QColor> m_colour = QPalette::Text;
};

// A font as the editor and the viewer keep it between runs. Qt fonts carry neither a colour nor a
// character set, so they travel beside the font; the character set is only kept, to be written back
// as it was read.
struct FontPreference
{
    QFont font;
    FontColour colour;
    int charset = StoredFont().charset;
};

// The font stored under a prefix ("fk_" for the editor, "fv_" for the viewer), or the default
// "Courier New" 9 points, Cyrillic, window text colour, regular, value by value.
FontPreference LoadFontSettings(const QString &prefix);
// False when the settings could not be written.
bool SaveFontSettings(const QString &prefix, const FontPreference &preference);

// Shows the preference's font and colour in the widget's text.
void applyFontPreference(QWidget &widget, const FontPreference &preference);

// The row height that fits one line of the font: its height in pixels at the given dots per inch,
// plus 8 (9 points at 96 dots per inch, 12 pixels high, give 20).
int rowHeightForFont(const QFont &font, int dotsPerInch);
