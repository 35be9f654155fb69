#include "ViewerLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// The default floating-point rounding mode rounds a half to the even number.
int roundedHalfToEven(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

int variantGap(int spaceBelow, int count)
{
    int step = spaceBelow / std::max(count, 1);
    if (step < 23)
        step = 25;
    else if (step > 35)
        step = 32;
    return step - 13;
}

int variantLineCount(int textWidth, int labelWidth)
{
    const int lines = roundedHalfToEven(double(textWidth) / std::max(labelWidth, 1) + 0.47);
    return std::max(lines, 1);
}

QRect fittedPictureRect(QSize pictureSize, QSize clientSize)
{
    if (pictureSize.isEmpty())
        return {};
    const double pw = pictureSize.width();
    const double ph = pictureSize.height();
    int w = clientSize.width() - 2;
    int h = roundedHalfToEven(w * ph / pw);
    if (h > clientSize.height()) {
        h = clientSize.height() - 2;
        w = roundedHalfToEven(h * pw / ph);
    }
    return QRect((clientSize.width() - w) / 2, (clientSize.height() - h) / 2, w, h);
}
