#include "BankText.h"

#include "Cp1251.h"

#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView byteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeSource(const QByteArray &bytes)
{
    if (bytes.startsWith(byteOrderMark))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(byteOrderMark.size()));
    if (isUtf8(bytes))
        return QString::fromUtf8(bytes);
    return fromCp1251(bytes);
}

QStringList sourceLines(const QString &text)
{
    static const QRegularExpression lineEnd(u"\r\n|\n|\r"_s);
    return text.split(lineEnd);
}
