#include "PictureFit.h"

#include <cmath>

namespace {

// Halves go to the even number, as the rounding of floating values does throughout the program.
int roundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

QRect fitPicture(QSize picture, QSize client)
{
    if (picture.isEmpty())
        return {};
    const double w = picture.width();
    const double h = picture.height();
    int width = client.width() - 2;
    int height = roundHalfEven(width * h / w);
    if (height > client.height()) {
        height = client.height() - 2;
        width = roundHalfEven(height * w / h);
    }
    return QRect((client.width() - width) / 2, (client.height() - height) / 2, width, height);
}
