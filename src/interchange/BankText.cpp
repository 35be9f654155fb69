#include "BankText.h"

#include "Cp1251.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView byteOrderMark = "\xEF\xBB\xBF";

struct DecodedPart
{
    qsizetype bytes = 0;
    qsizetype characters = 0;
};

// Decodes UTF-8 into `out` as far as it holds characters of one to three bytes, the basic plane
// without surrogates, which is what banks are written in; the converter is left the rest, the last
// two bytes always among it, so that no sequence here needs its length checked.
DecodedPart decodeBasicPlane(QByteArrayView text, char16_t *const out)
{
    const auto *const begin = reinterpret_cast<const uchar *>(text.data());
    const uchar *const stop = begin + std::max<qsizetype>(text.size() - 2, 0);
    const uchar *in = begin;
    char16_t *written = out;
    const auto continuation = [](uchar byte) { return (byte & 0xC0) == 0x80; };
    while (in < stop) {
        const uchar lead = *in;
        if (lead < 0x80) {
            *written++ = lead;
            ++in;
        } else if (uchar(lead - 0xC2) <= 0xDF - 0xC2 && continuation(in[1])) {
            *written++ = char16_t(((lead & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if ((lead & 0xF0) == 0xE0 && continuation(in[1]) && continuation(in[2])) {
            const char16_t code = char16_t(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
            if (code < 0x800 || QChar::isSurrogate(code))
                break;
            *written++ = code;
            in += 3;
        } else {
            break;
        }
    }
    return { in - begin, written - out };
}

} // namespace

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeSource(const QByteArray &bytes)
{
    const bool marked = bytes.startsWith(byteOrderMark);
    const QByteArrayView text
        = marked ? QByteArrayView(bytes).sliced(byteOrderMark.size()) : QByteArrayView(bytes);
    QString decoded(text.size(), Qt::Uninitialized);
    // A second mark after the first is dropped too, as the converter drops one at its start.
    const DecodedPart common = text.startsWith(byteOrderMark)
        ? DecodedPart()
        : decodeBasicPlane(text, reinterpret_cast<char16_t *>(decoded.data()));
    qsizetype size = common.characters;
    if (common.bytes < text.size()) {
        // Characters beyond the basic plane, or bytes that are not UTF-8: the converter takes the
        // rest, which begins with a mark only when the whole text does.
        const QByteArrayView rest = text.sliced(common.bytes);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        decoded.resize(size + decoder.requiredSpace(rest.size()));
        size = decoder.appendToBuffer(decoded.data() + size, rest) - decoded.constData();
        if (decoder.hasError() && !marked)
            return fromCp1251(bytes);
    }
    decoded.truncate(size);
    return decoded;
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
    const char16_t *const end = text.utf16() + text.size();
    const char16_t *start = text.utf16();
    for (const char16_t *at = start; at != end; ++at) {
        // Most characters are above both line ends: one comparison passes them.
        if (*at > u'\r' || (*at != u'\n' && *at != u'\r'))
            continue;
        lines.append(QStringView(start, at));
        if (*at == u'\r' && at + 1 != end && at[1] == u'\n')
            ++at;
        start = at + 1;
    }
    lines.append(QStringView(start, end));
    return lines;
}
