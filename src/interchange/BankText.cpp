#include "BankText.h"

#include "Cp1251.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>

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

std::optional<double> numberOf(QStringView text)
{
    // Banks hold thousands of weights: this costs less than going through a locale.
    text = text.trimmed();
    char digits[40];
    if (text.isEmpty() || text.size() >= qsizetype(sizeof digits))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text.at(i).unicode();
        if (code >= 0x80)
            return std::nullopt;
        digits[i] = code == u',' ? '.' : char(code);
    }
    // from_chars takes no plus sign, which a weight may have.
    const char *begin = digits[0] == '+' ? digits + 1 : digits;
    const char *end = digits + text.size();
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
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
