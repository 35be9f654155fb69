#pragma once

#include "BmpPicture.h"

#include <QSize>
#include <QString>

#include <optional>

class QWidget;

// How a picture file becomes a question's picture: upright as the camera recorded it, and no
// larger than the picture pane can use unless the teacher chooses to keep it so.
namespace PictureIntake {

// Larger pictures are offered a reduction: the pane never shows more.
inline constexpr int LargestSide = 1600;
inline constexpr qint64 LargestBmpBytes = qint64(4) * 1024 * 1024;

// What a picture of that size takes in a test file: a bitmap of 24 bits a point.
qint64 bmpBytes(QSize size);

// The size a picture is offered to be reduced to, or nothing when it is small enough.
std::optional<QSize> reducedSize(QSize size);

// Reads the picture file, turned as its orientation mark says, and asks through the dialog seam
// whether a large one is to be reduced. A bitmap kept as it is stays byte for byte the file's.
// Gives nothing when the file holds no readable picture.
std::optional<BmpPicture> readPicture(const QString &path, QWidget *parent);

} // namespace PictureIntake
