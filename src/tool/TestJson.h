#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class TozmTest;

// The JSON form of a test or result that ozmel-tool prints and reads: texts in Unicode, pictures as
// base64 bitmap bytes, and the totals and grade of the result.
QJsonObject testToJson(const TozmTest &test);

// Fills the empty `test` from its JSON form (the totals are not read). Gives a message naming the
// offending field when the JSON does not describe a test that can be stored: a value of the wrong
// type, points that 16 bits cannot store, an index outside the question's variants, a text that code
// page 1251 cannot hold, or a picture that is not an image.
std::optional<QString> testFromJson(const QJsonObject &json, TozmTest &test);
