#include "BankText.h"

#include "Cp1251.h"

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
    const QByteArrayView text = bytes.startsWith(byteOrderMark)
        ? QByteArrayView(bytes).sliced(byteOrderMark.size())
        : QByteArrayView(bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = decoder.decode(text);
    if (!decoder.hasError() || bytes.startsWith(byteOrderMark))
        return decoded;
    return fromCp1251(bytes);
}

QList<QStringView> sourceLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character != u'\n' && character != u'\r')
            continue;
        lines.append(text.sliced(start, i - start));
        if (character == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.sliced(start));
    return lines;
}
