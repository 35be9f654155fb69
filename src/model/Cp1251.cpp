#include "Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr auto CodePage = "windows-1251";

} // namespace

QString FromCp1251(const QByteArray &bytes)
{
    // Opening the code page's converter costs more than decoding a question's text: one per thread.
    thread_local QStringDecoder decoder(CodePage, QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

std::optional<QByteArray> ToCp1251(const QString &text)
{
    QStringEncoder encoder(CodePage, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

bool Cp1251CanHold(QChar character)
{
    return ToCp1251(QString(character)).has_value();
}
