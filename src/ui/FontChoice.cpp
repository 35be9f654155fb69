#include "FontChoice.h"

#include <QFontInfo>

QFont fontAsInstalled(const QFont &font)
{
    QFont installed = font;
    installed.setFamily(QFontInfo(font).family());
    return installed;
}

QFont fontChosen(const QFont &initial, const QFont &confirmed)
{
    return confirmed == fontAsInstalled(initial) ? initial : confirmed;
}
