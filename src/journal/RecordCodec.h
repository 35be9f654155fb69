#pragma once

#include "ResultRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <optional>

// A record as the journal's index stores it: everything the file gave but its path and date, which
// the file's own place and stamp tell. Texts are stored once, in a table of texts, and a record
// names them by their number there, so a class of results of one test keeps each text once, and
// reading its records back copies no text.
using TextNumber = std::function<qint64(const QByteArray &text)>;
QByteArray encodeRecord(const ResultRecord &record, const TextNumber &numberOf);
// Nothing when the bytes are not a whole record of this encoding, or name a text `texts` lacks.
std::optional<ResultRecord> decodeRecord(QByteArrayView bytes, const QList<QByteArray> &texts);
