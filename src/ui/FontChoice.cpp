#include "FontChoice.h"

#include <QFontInfo>

namespace {

// The chooser names the style it shows ("Regular", "Bold"); two fonts are the same choice when they
// draw the same.
bool sameChoice(const QFont &first, const QFont &second)
{
    return first.family() == second.family() && first.pointSizeF() == second.pointSizeF()
        && first.weight() == second.weight() && first.italic() == second.italic()
        && first.underline() == second.underline() && first.strikeOut() == second.strikeOut();
}

} // namespace

QFont fontAsInstalled(const QFont &font)
{
    const QFontInfo info(font);
    QFont installed = font;
    installed.setFamily(info.family());
    // Without the face's own style name the chooser may open on another style of the family.
    installed.setStyleName(info.styleName());
    return installed;
}

QFont fontChosen(const QFont &initial, const QFont &confirmed)
{
    return sameChoice(confirmed, fontAsInstalled(initial)) ? initial : confirmed;
}
