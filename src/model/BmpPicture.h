#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

class QIODevice;

// A question's picture: empty, or one image held as the bytes of a Windows bitmap (BMP) file.
// The bytes are kept exactly as they were read or made, so a picture that is not changed is
// written back unchanged; the image is decoded only when it is shown.
class BmpPicture
{
public:
    bool isEmpty() const { return m_bmp.isEmpty(); }
    void clear() { m_bmp.clear(); }

    const QByteArray &bmpData() const { return m_bmp; }

    // Width and height as the bitmap's headers give them (the height without its sign).
    QSize size() const;

    QImage toImage() const;

    // Takes an image file of any kind Qt can read. An uncompressed BMP with the usual headers is
    // kept as it is; anything else is converted to an uncompressed BMP. Gives false, leaving the
    // picture as it was, when the data is not a readable image.
    bool setImageData(const QByteArray &data);

    // Stores the image as an uncompressed BMP; gives false, leaving the picture as it was, when the
    // image is null or cannot be written.
    bool setImage(const QImage &image);

    // Reads one bitmap from the device's current position, taking exactly what its headers
    // describe, so whatever follows it is left unread. Gives nothing when the data there is not a
    // bitmap or ends before the bitmap does.
    static std::optional<BmpPicture> read(QIODevice &device);

    friend bool operator==(const BmpPicture &, const BmpPicture &) = default;

private:
    QByteArray m_bmp;
};
