#pragma once

#include <QRect>
#include <QSize>

// Where a picture of the given size is shown in a pane whose client area has the given size: as
// wide as the pane less 2 pixels, or, when that is too high, as high as the pane less 2 pixels,
// keeping the picture's proportions, and centred. The rectangle is in the client area's coordinates;
// it is empty for a picture without pixels.
QRect fitPicture(QSize picture, QSize client);
