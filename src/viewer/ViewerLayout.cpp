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
