/*
 * Translates a font between the five values kept in the settings and the QFont, colour and
 * character set that widgets use. Loading decodes the style bits and the colour number of a
 * StoredFont; saving encodes them again. The two directions mirror each other, so fontOf and
 * styleOf must change together, as must fromNumber() and number(). Both colour directions search
 * one table of system colours, and a number or role missing from it ends up as the window text
 * colour.
 */
#include "FontSettings.h"
#include "Settings.h"

#include <QWidget>

#include <array>
#include <limits>
#include <utility>

namespace {

// Only the top bit is set in this number, so adding a small index cannot overflow: base + 8 is
// -2147483640, the window text colour that StoredFont starts with.
constexpr int systemColourBase = std::numeric_limits<int>::min();

// System colour indices and the palette roles that play their part here.
constexpr std::array<std::pair<int, QPalette::ColorRole>, 14> systemColours { {
    { 5, QPalette::Base }, // window background
    { 8, QPalette::Text }, // window text
    { 13, QPalette::Highlight }, { 14, QPalette::HighlightedText }, { 15, QPalette::Button }, // button face
    { 16, QPalette::Dark }, // button shadow
    { 17, QPalette::PlaceholderText }, // grey text
    { 18, QPalette::ButtonText }, { 20, QPalette::Light }, // button highlight
    { 21, QPalette::Shadow }, // dark shadow of 3D elements
    { 22, QPalette::Midlight }, // light of 3D elements
    { 23, QPalette::ToolTipText }, { 24, QPalette::ToolTipBase }, { 26, QPalette::Link }, // hot-tracked item
} };

// These values are written to the settings, so renumbering them would change fonts already stored.
// They combine by OR: bold italic is 3.
enum StyleBit { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

QFont fontOf(const StoredFont &stored)
{
    QFont font(stored.name);
    // A size of no points cannot be drawn; Qt would keep its own default size instead.
    font.setPointSize(stored.size > 0 ? stored.size : StoredFont().size);
    font.setBold(stored.style & Bold);
    font.setItalic(stored.style & Italic);
    font.setUnderline(stored.style & Underline);
    font.setStrikeOut(stored.style & StrikeOut);
    return font;
}

int styleOf(const QFont &font)
{
    return (font.bold() ? Bold : 0) | (font.italic() ? Italic : 0) | (font.underline() ? Underline : 0)
        | (font.strikeOut() ? StrikeOut : 0);
}

} // namespace

std::optional<FontColour> FontColour::fromNumber(int number)
{
    // Subtracting the base from a negative number cannot overflow; -2147483640 gives index 8,
    // which the table maps to QPalette::Text.
    if (number < 0) {
        const int index = number - systemColourBase;
        for (const auto &[systemIndex, role] : systemColours) {
            if (systemIndex == index)
                return FontColour(role);
        }
        return std::nullopt;
    }
    if (number > 0xFFFFFF)
        return std::nullopt;
    // Red sits in the lowest byte, the reverse of the usual RRGGBB order: 255 is pure red and
    // 0xFF0000 is pure blue.
    return FontColour(QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF));
}

int FontColour::number() const
{
    // The number has no room for alpha, so a translucent colour is read back opaque.
    if (const auto *colour = std::get_if<QColor>(&m_colour))
        return colour->red() | colour->green() << 8 | colour->blue() << 16;
    const auto role = std::get<QPalette::ColorRole>(m_colour);
    for (const auto &[systemIndex, systemRole] : systemColours) {
        if (systemRole == role)
            return systemColourBase + systemIndex;
    }
    return FontColour().number();
}

QColor FontColour::resolved(const QPalette &palette) const
{
    if (const auto *colour = std::get_if<QColor>(&m_colour))
        return *colour;
    return palette.color(std::get<QPalette::ColorRole>(m_colour));
}

FontPreference LoadFontSettings(const QString &prefix)
{
    const StoredFont stored = Settings().font(prefix);
    return {
        .font = fontOf(stored),
        .colour = FontColour::fromNumber(stored.colour).value_or(FontColour()),
        .charset = stored.charset,
    };
}

bool SaveFontSettings(const QString &prefix, const FontPreference &preference)
{
    return Settings().writeFont(prefix,
        {
            .name = preference.font.family(),
            .charset = preference.charset,
            .colour = preference.colour.number(),
            .size = preference.font.pointSize(),
            .style = styleOf(preference.font),
        });
}

void applyFontPreference(QWidget &widget, const FontPreference &preference)
{
    widget.setFont(preference.font);
    QPalette palette = widget.palette();
    const QColor colour = preference.colour.resolved(palette);
    // Text entry widgets draw with Text and labels with WindowText, so both roles are set to suit
    // either kind.
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

int rowHeightForFont(const QFont &font, int dotsPerInch)
{
    // pixelSize() is -1 for a font sized in points, which is then converted: 10 points at 96 dots
    // per inch are 13.33, rounded to 13, giving a row of 21.
    const int pixels
        = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * dotsPerInch / 72.0);
    return pixels + 8;
}
