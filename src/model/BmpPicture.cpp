/*
 * Reads, checks and converts pictures held as BMP file bytes. Reading parses the headers first,
 * works out from them how many bytes follow, and only then takes those, so a bitmap inside a
 * longer stream ends where its headers say. Importing image data tries that same reading and keeps
 * the bytes if they qualify; otherwise Qt decodes the image and it is encoded anew. The stored
 * bytes are replaced only after every step has succeeded.
 */
#include "BmpPicture.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <cstdlib>

namespace {

constexpr qint64 FileHeaderSize = 14;
constexpr qint64 CoreHeaderSize = 12;
constexpr qint64 InfoHeaderSize = 40;
constexpr qint64 BitFieldMasksSize = 12;

enum Compression : quint32 { Uncompressed = 0, BitFields = 3 };

template<typename T>
T readLittleEndian(const QByteArray &bytes, qsizetype offset)
{
    // Works at any alignment but checks no bounds: the caller makes sure the whole value lies
    // within the bytes.
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// The fields of a bitmap's headers that delimit it and describe its picture.
struct BmpHeaders
{
    // Sizes are widened to 64 bits so that the arithmetic below, and the absolute value of the
    // lowest 32-bit height, cannot overflow.
    qint64 infoHeaderSize = 0;
    qint64 width = 0;
    qint64 height = 0;
    quint16 planes = 0;
    quint16 bitCount = 0;
    quint32 compression = Uncompressed;
    quint32 imageSize = 0;
    quint32 coloursUsed = 0;

    bool isCore() const { return infoHeaderSize == CoreHeaderSize; }

    // The size of everything after the file and info headers: masks, colour table and pixels.
    // Gives nothing when it cannot be more than `available` bytes.
    std::optional<qint64> remainingSize(qint64 available) const
    {
        if (width < 0)
            return std::nullopt;
        qint64 size = 0;
        if (compression == BitFields && (bitCount == 16 || bitCount == 32))
            size += BitFieldMasksSize;
        // A count of 0 means a full table for up to 8 bits per pixel: 8 bits give 256 entries, or
        // 1024 bytes at 4 bytes each. Deeper pictures then have no table.
        const qint64 entries = coloursUsed != 0 ? qint64(coloursUsed) : bitCount <= 8 ? qint64(1) << bitCount : 0;
        size += entries * (isCore() ? 3 : 4);
        if (imageSize != 0) {
            size += imageSize;
        } else {
            // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits need 30 bytes, and
            // (240 + 31) / 32 * 4 gives 32.
            const qint64 rowBytes = (width * bitCount + 31) / 32 * 4;
            const qint64 rows = std::llabs(height);
            // Dividing the room left, instead of multiplying first, keeps huge header values from
            // overflowing the product.
            if (rowBytes != 0 && rows > (available - size) / rowBytes)
                return std::nullopt;
            size += rowBytes * rows;
        }
        if (size > available)
            return std::nullopt;
        return size;
    }
};

// Parses the file header and the info header at the start of `bytes`, which must hold both.
std::optional<BmpHeaders> parseHeaders(const QByteArray &bytes)
{
    if (!bytes.startsWith("BM"))
        return std::nullopt;
    BmpHeaders headers;
    const qsizetype info = FileHeaderSize;
    headers.infoHeaderSize = readLittleEndian<quint32>(bytes, info);
    // The 12-byte header has unsigned 16-bit dimensions and no compression, image size or colour
    // count, so those keep their defaults.
    if (headers.isCore()) {
        headers.width = readLittleEndian<quint16>(bytes, info + 4);
        headers.height = readLittleEndian<quint16>(bytes, info + 6);
        headers.planes = readLittleEndian<quint16>(bytes, info + 8);
        headers.bitCount = readLittleEndian<quint16>(bytes, info + 10);
    } else if (headers.infoHeaderSize >= InfoHeaderSize) {
        headers.width = readLittleEndian<qint32>(bytes, info + 4);
        headers.height = readLittleEndian<qint32>(bytes, info + 8);
        headers.planes = readLittleEndian<quint16>(bytes, info + 12);
        headers.bitCount = readLittleEndian<quint16>(bytes, info + 14);
        headers.compression = readLittleEndian<quint32>(bytes, info + 16);
        headers.imageSize = readLittleEndian<quint32>(bytes, info + 20);
        headers.coloursUsed = readLittleEndian<quint32>(bytes, info + 32);
    } else {
        return std::nullopt;
    }
    if (headers.planes != 1)
        return std::nullopt;
    return headers;
}

bool readExactly(QIODevice &device, char *data, qint64 size)
{
    // A short read counts as a failure, as does the -1 of a device error.
    return device.read(data, size) == size;
}

} // namespace

QSize BmpPicture::size() const
{
    if (isEmpty())
        return {};
    const auto headers = parseHeaders(m_bmp);
    return headers ? QSize(int(headers->width), int(std::llabs(headers->height))) : QSize();
}

QImage BmpPicture::toImage() const
{
    return QImage::fromData(m_bmp, "BMP");
}

bool BmpPicture::setImageData(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Bytes left over after the bitmap rule out keeping the data as it is; it then goes through
    // conversion.
    if (const auto picture = read(buffer); picture && buffer.atEnd()) {
        // Not checked for empty, because read() has already parsed these same headers.
        const auto headers = parseHeaders(picture->m_bmp);
        const bool usualHeader = headers->infoHeaderSize == InfoHeaderSize || headers->isCore();
        const bool uncompressed = headers->compression == Uncompressed
            || (headers->compression == BitFields && (headers->bitCount == 16 || headers->bitCount == 32));
        if (usualHeader && uncompressed && !picture->toImage().isNull()) {
            m_bmp = picture->m_bmp;
            return true;
        }
    }
    // Data that Qt cannot decode gives a null image here, which setImage refuses.
    return setImage(QImage::fromData(data));
}

bool BmpPicture::setImage(const QImage &image)
{
    if (image.isNull())
        return false;
    // Encoded into a local array, so a failed save leaves the current picture alone.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // Qt's writer makes an uncompressed bitmap with the 40-byte info header.
    if (!image.save(&buffer, "BMP"))
        return false;
    m_bmp = bmp;
    return true;
}

// On failure the device stays where reading stopped; a caller that wants to try something else
// must seek back itself.
std::optional<BmpPicture> BmpPicture::read(QIODevice &device)
{
    // These 18 bytes reach just past the info header's size field, which tells how much more
    // header to read.
    QByteArray headerBytes(FileHeaderSize + 4, Qt::Uninitialized);
    if (!readExactly(device, headerBytes.data(), headerBytes.size()) || !headerBytes.startsWith("BM"))
        return std::nullopt;
    const qint64 infoHeaderSize = readLittleEndian<quint32>(headerBytes, FileHeaderSize);
    // Comparing with the bytes available before resizing keeps a false size from causing a huge
    // allocation. A sequential device must therefore have received the whole bitmap already.
    if ((infoHeaderSize != CoreHeaderSize && infoHeaderSize < InfoHeaderSize)
        || infoHeaderSize - 4 > device.bytesAvailable())
        return std::nullopt;
    headerBytes.resize(FileHeaderSize + infoHeaderSize);
    if (!readExactly(device, headerBytes.data() + FileHeaderSize + 4, infoHeaderSize - 4))
        return std::nullopt;

    const auto headers = parseHeaders(headerBytes);
    if (!headers)
        return std::nullopt;
    const auto remaining = headers->remainingSize(device.bytesAvailable());
    if (!remaining)
        return std::nullopt;

    BmpPicture picture;
    picture.m_bmp = headerBytes;
    picture.m_bmp.resize(headerBytes.size() + *remaining);
    if (!readExactly(device, picture.m_bmp.data() + headerBytes.size(), *remaining))
        return std::nullopt;
    return picture;
}
