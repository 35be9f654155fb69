#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The model keeps every text as bytes in code page 1251, exactly as files and the wire carry it;
// these convert at the edge to and from what widgets and paths use.

QString fromCp1251(const QByteArray &bytes);

// Gives nothing when the text holds a character that code page 1251 has no byte for.
std::optional<QByteArray> toCp1251(const QString &text);

bool cp1251CanHold(QChar character);
