#pragma once

#include "BankBuilder.h"
#include "BankReport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;
class TozmTest;

enum class BankFormat { Gift, Aiken, MoodleXml, Csv, PlainText, Document };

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
// The format the bytes look like: a document's archive, XML, then Aiken's answer lines, GIFT's
// answers in braces, numbered questions with their variants or else a spreadsheet's rows, and plain
// text when nothing else fits.
BankFormat formatOfContent(const QByteArray &bytes);

// The largest source read; anything longer is refused unread.
inline constexpr qint64 maxSourceBytes = 512LL * 1024 * 1024;

// The rest of the device, read in pieces; nothing when it is longer than maxSourceBytes, or when
// `goOn`, told the bytes read after each piece, returns false.
std::optional<QByteArray> readSource(QIODevice &device, const std::function<bool(qint64)> &goOn = {});
// Why a source longer than that is refused.
QString sourceTooLong();

// Hands each question of the bytes in the format to `take` until it returns false, and reports
// what it could not read. A source that is empty, not text (or, for a document, no document) is
// refused unread; reading stops with the refusal at the question after the `maxQuestions`-th.
void readBank(
    BankFormat format, const QByteArray &bytes, int maxQuestions, BankReport &report, const DraftSink &take);

// Reads the questions of the device in the format and appends them to `test` (see appendDrafts).
BankReport importBank(BankFormat format, QIODevice &device, const ImportOptions &options, TozmTest &test);
BankReport importBank(
    BankFormat format, const QByteArray &bytes, const ImportOptions &options, TozmTest &test);

// The name a test made of the bank takes: the last part of its one category, else `fallback`.
QString importedTestName(const BankReport &report, const QString &fallback);

// Writes the test in a writable format as UTF-8; false when the device does not take every byte.
// Questions the format cannot hold go to the report's skipped ones, what it loses to its notes.
bool exportBank(BankFormat format, const TozmTest &test, QIODevice &device, BankReport &report);
