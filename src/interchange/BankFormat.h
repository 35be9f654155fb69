#pragma once

#include "BankBuilder.h"
#include "BankReport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;
class TozmTest;

enum class BankFormat { Gift, Aiken, MoodleXml, Csv, PlainText };

struct BankFormatInfo
{
    BankFormat format;
    QString name; // as the command line gives it
    QString title; // as a file chooser shows it
    QStringList suffixes; // the first is the one a written file gets
    bool writable;
};

const QList<BankFormatInfo> &bankFormats();
const BankFormatInfo &formatInfo(BankFormat format);
std::optional<BankFormat> formatNamed(const QString &name);
// The format a file's suffix names; nothing for ".txt", which GIFT, Aiken and plain text all use.
std::optional<BankFormat> formatOfSuffix(const QString &path);
// The format the bytes look like: XML, then Aiken's answer lines, GIFT's answers in braces, a
// spreadsheet's first row, and plain text when nothing else fits.
BankFormat formatOfContent(const QByteArray &bytes);

// The largest source read; anything longer is refused unread.
inline constexpr qint64 maxSourceBytes = 512LL * 1024 * 1024;

// The rest of the device, read in pieces; nothing when it is longer than maxSourceBytes.
std::optional<QByteArray> readSource(QIODevice &device);
// Why a source longer than that is refused.
QString sourceTooLong();

// Reads the questions of the device in the format and appends them to `test` (see appendDrafts).
BankReport importBank(BankFormat format, QIODevice &device, const ImportOptions &options, TozmTest &test);
BankReport importBank(
    BankFormat format, const QByteArray &bytes, const ImportOptions &options, TozmTest &test);

// Writes the test in a writable format as UTF-8; false when the device does not take every byte.
bool exportBank(BankFormat format, const TozmTest &test, QIODevice &device);
