#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

struct BankReport;

enum class SourceEncoding { Utf8, Utf16, Cp1251 };

// A source file as text, with how it was read.
struct SourceText
{
    QString text;
    SourceEncoding encoding = SourceEncoding::Utf8;
    // Lines of a UTF-8 text with bytes that are not UTF-8 (shown as U+FFFD), the first few of them,
    // and how many there are in all.
    QList<int> damagedLines;
    qsizetype damagedLineCount = 0;
};

// The text of a source file: UTF-16 with its byte order mark (or plainly UTF-16 by its zero bytes),
// UTF-8 with or without its mark, UTF-8 but for a few stray bytes, or else code page 1251.
SourceText decodeText(const QByteArray &bytes);
QString decodeSource(const QByteArray &bytes);

// What the report says about how the source was read: nothing for clean UTF-8.
void noteEncoding(const SourceText &source, BankReport &report);

// The character a byte that is not UTF-8 becomes.
inline constexpr char16_t damagedCharacter = 0xFFFD;

// A number as banks write it: blanks around it, a point or a comma before the fraction, no
// exponent beyond what a decimal number takes; nothing when it is not one.
std::optional<double> numberOf(QStringView text);

// The lines of a text without their line ends ("\r\n", "\n" or "\r"), as views into it.
QList<QStringView> sourceLines(QStringView text);
