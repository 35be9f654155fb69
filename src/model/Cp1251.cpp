#include "Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr auto codePage = "windows-1251";

} // namespace

QString fromCp1251(const QByteArray &bytes)
{
    // Opening the code page's converter costs more than decoding a question's text: one per thread.
    thread_local QStringDecoder decoder(codePage, QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

std::optional<QByteArray> toCp1251(const QString &text)
{
    // One converter per thread, as for decoding. Its error mark outlives a reset, so after a
    // refused text the next one gets a fresh converter.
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
