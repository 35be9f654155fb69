#include "Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr auto codePage = "windows-1251";

// Most texts hold only ASCII and the Russian alphabet's main block, which map by arithmetic; the
// converter is asked only for the others.
std::optional<QByteArray> plainCyrillic(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x80)
            *out++ = char(code);
        else if (code >= 0x0410 && code <= 0x044F)
            *out++ = char(code - 0x0410 + 0xC0);
        else
            return std::nullopt;
    }
    return bytes;
}

} // namespace

QString fromCp1251(const QByteArray &bytes)
{
    // Opening the code page's converter costs more than decoding a question's text: one per thread.
    thread_local QStringDecoder decoder(codePage, QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

std::optional<QByteArray> toCp1251(const QString &text)
{
    if (auto bytes = plainCyrillic(text))
        return bytes;
    // One converter per thread, as for decoding. Its error mark stays once set, so a converter that
    // met a character it cannot hold is replaced.
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder)
        encoder.emplace(codePage, QStringConverter::Flag::Stateless);
    QByteArray bytes = (*encoder)(text);
    if (encoder->hasError()) {
        encoder.reset();
        return std::nullopt;
    }
    return bytes;
}

bool cp1251CanHold(QChar character)
{
    // Every field asks this of each character at every key; the code page begins with ASCII.
    return character.unicode() < 0x80 || toCp1251(QString(character)).has_value();
}
