#include "BankText.h"

#include "BankReport.h"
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

// Where a UTF-8 text is not UTF-8: how many well-formed sequences of more than one byte it has
// against how many bytes begin none, and on which lines those stand.
struct Utf8Damage
{
    qsizetype sequences = 0;
    qsizetype strayBytes = 0;
    QList<int> lines;
    qsizetype lineCount = 0;
};

// The length of the well-formed UTF-8 sequence of more than one byte at `at`; 0 if none begins there.
int sequenceLength(const uchar *at, const uchar *end)
{
    const uchar lead = *at;
    const auto continuation = [&](int offset, uchar low = 0x80, uchar high = 0xBF) {
        return at + offset < end && at[offset] >= low && at[offset] <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const uchar low = lead == 0xE0 ? 0xA0 : 0x80;
        const uchar high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const uchar low = lead == 0xF0 ? 0x90 : 0x80;
        const uchar high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

Utf8Damage utf8Damage(QByteArrayView text)
{
    constexpr qsizetype linesListed = 10;
    Utf8Damage damage;
    const auto *at = reinterpret_cast<const uchar *>(text.data());
    const uchar *const end = at + text.size();
    int line = 1;
    int lastDamaged = 0;
    while (at < end) {
        if (*at < 0x80) {
            line += *at == '\n';
            ++at;
            continue;
        }
        if (const int length = sequenceLength(at, end)) {
            ++damage.sequences;
            at += length;
            continue;
        }
        ++damage.strayBytes;
        if (line != lastDamaged) {
            lastDamaged = line;
            if (++damage.lineCount <= linesListed)
                damage.lines.append(line);
        }
        ++at;
    }
    return damage;
}

// UTF-16 by its byte order mark, or by zero bytes that all stand on the same side of their pairs,
// as the zero high bytes of blanks and line ends do and as no UTF-8 or code page 1251 text has.
std::optional<QStringConverter::Encoding> utf16Of(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    const QByteArrayView start = QByteArrayView(bytes).first(std::min(bytes.size(), qsizetype(64) * 1024));
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < start.size(); ++i) {
        if (start.at(i) == 0)
            ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    if (bytes.size() % 2 != 0 || (evenZeros > 0) == (oddZeros > 0))
        return std::nullopt;
    return oddZeros > 0 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
}

} // namespace

SourceText decodeText(const QByteArray &bytes)
{
    SourceText source;
    if (const auto utf16 = utf16Of(bytes)) {
        QStringDecoder decoder(*utf16);
        source.text = decoder.decode(bytes);
        source.encoding = SourceEncoding::Utf16;
        return source;
    }
    const bool marked = bytes.startsWith(byteOrderMark);
    const QByteArrayView text
        = marked ? QByteArrayView(bytes).sliced(byteOrderMark.size()) : QByteArrayView(bytes);
    source.text = QString(text.size(), Qt::Uninitialized);
    // A second mark after the first is dropped too, as the converter drops one at its start.
    const DecodedPart common = text.startsWith(byteOrderMark)
        ? DecodedPart()
        : decodeBasicPlane(text, reinterpret_cast<char16_t *>(source.text.data()));
    qsizetype size = common.characters;
    if (common.bytes < text.size()) {
        // Characters beyond the basic plane, or bytes that are not UTF-8: the converter takes the
        // rest, which begins with a mark only when the whole text does.
        const QByteArrayView rest = text.sliced(common.bytes);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        source.text.resize(size + decoder.requiredSpace(rest.size()));
        size = decoder.appendToBuffer(source.text.data() + size, rest) - source.text.constData();
        if (decoder.hasError()) {
            // A few stray bytes in a UTF-8 text spoil only their lines; a text whose bytes are
            // seldom UTF-8 is in code page 1251, where they are so only by chance.
            const Utf8Damage damage = utf8Damage(text);
            if (!marked && damage.sequences <= 4 * damage.strayBytes) {
                source.text = fromCp1251(bytes);
                source.encoding = SourceEncoding::Cp1251;
                return source;
            }
            source.damagedLines = damage.lines;
            source.damagedLineCount = damage.lineCount;
        }
    }
    source.text.truncate(size);
    return source;
}

QString decodeSource(const QByteArray &bytes)
{
    return decodeText(bytes).text;
}

void noteEncoding(const SourceText &source, BankReport &report)
{
    switch (source.encoding) {
    case SourceEncoding::Utf8:
        break;
    case SourceEncoding::Utf16:
        report.note(filePlace(), u"файл прочитан в кодировке UTF-16 (Юникод)"_s);
        break;
    case SourceEncoding::Cp1251:
        report.note(filePlace(), u"файл не в кодировке UTF-8 и прочитан в кодировке Windows-1251"_s);
        break;
    }
    if (source.damagedLineCount == 0)
        return;
    QStringList lines;
    for (const int line : source.damagedLines)
        lines.append(QString::number(line));
    if (source.damagedLineCount > source.damagedLines.size())
        lines.append(u"… (всего строк: %1)"_s.arg(source.damagedLineCount));
    report.note(filePlace(),
        u"файл в кодировке UTF-8, но на строках %1 есть байты не в этой кодировке; вопросы с ними пропущены"_s
            .arg(lines.join(u", "_s)));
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
