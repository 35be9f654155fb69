#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The text of a source file: UTF-8 with or without its byte order mark, or else, when the bytes are
// not UTF-8, code page 1251.
QString decodeSource(const QByteArray &bytes);

// Whether the bytes are UTF-8 (a byte order mark included), as opposed to code page 1251.
bool isUtf8(const QByteArray &bytes);

// A number as banks write it: blanks around it, a point or a comma before the fraction, no
// exponent beyond what a decimal number takes; nothing when it is not one.
std::optional<double> numberOf(QStringView text);

// The lines of a text without their line ends ("\r\n", "\n" or "\r"), as views into it.
QList<QStringView> sourceLines(QStringView text);
