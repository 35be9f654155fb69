#include "PictureIntake.h"

#include "Dialogs.h"

#include <QFile>
#include <QImageReader>
#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace PictureIntake {

namespace {

QString megabytes(qint64 bytes)
{
    return QLocale(QLocale::Russian).toString(double(bytes) / (1024 * 1024), 'f', 1) + u" МБ"_s;
}

QString pointsText(QSize size)
{
    return u"%1×%2"_s.arg(size.width()).arg(size.height());
}

} // namespace

qint64 bmpBytes(QSize size)
{
    constexpr qint64 headers = 54;
    const qint64 line = (qint64(size.width()) * 24 + 31) / 32 * 4;
    return headers + line * size.height();
}

std::optional<QSize> reducedSize(QSize size)
{
    if (size.isEmpty()
        || (qMax(size.width(), size.height()) <= LargestSide && bmpBytes(size) <= LargestBmpBytes))
        return std::nullopt;
    QSize reduced = size.scaled(LargestSide, LargestSide, Qt::KeepAspectRatio).boundedTo(size);
    // A picture of that side may still be too many bytes: it shrinks by the share that leaves.
    if (bmpBytes(reduced) > LargestBmpBytes) {
        const double scale = std::sqrt(double(LargestBmpBytes) / double(bmpBytes(reduced)));
        reduced = QSize(qMax(1, int(reduced.width() * scale)), qMax(1, int(reduced.height() * scale)));
    }
    return reduced;
}

std::optional<BmpPicture> readPicture(const QString &path, QWidget *parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    QImageReader reader(&file);
    file.seek(0);
    // A camera stores a portrait photo on its side with a mark saying how to turn it.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;

    bool reduce = false;
    if (const std::optional<QSize> reduced = reducedSize(image.size())) {
        const Dialogs::Message question { u"Большое изображение"_s,
            u"Изображение %1 точек займёт в тесте %2.\rУменьшить его до %3 точек (%4)?\r"
            u"Нет — оставить изображение как есть."_s.arg(pointsText(image.size()),
                megabytes(bmpBytes(image.size())), pointsText(*reduced), megabytes(bmpBytes(*reduced))),
            Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::Yes };
        reduce = Dialogs::ask(parent, question) == Dialogs::Yes;
        if (reduce)
            image = image.scaled(*reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    BmpPicture picture;
    // A bitmap has no orientation mark: kept as it is, it keeps its very bytes.
    const bool ok = !reduce && data.startsWith("BM") ? picture.setImageData(data) : picture.setImage(image);
    return ok ? std::optional(picture) : std::nullopt;
}

} // namespace PictureIntake
