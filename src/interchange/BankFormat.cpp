#include "BankFormat.h"

#include "AikenReader.h"
#include "BankText.h"
#include "CsvBank.h"
#include "GiftReader.h"
#include "GiftWriter.h"
#include "MoodleXml.h"
#include "PlainTextReader.h"

#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

const QList<BankFormatInfo> &bankFormats()
{
    static const QList<BankFormatInfo> formats {
        { BankFormat::Gift, u"gift"_s, u"GIFT"_s, { u"gift"_s, u"txt"_s }, true },
        { BankFormat::Aiken, u"aiken"_s, u"Aiken"_s, { u"aiken"_s, u"txt"_s }, false },
        { BankFormat::MoodleXml, u"moodle"_s, u"Moodle XML"_s, { u"xml"_s }, true },
        { BankFormat::Csv, u"csv"_s, u"CSV"_s, { u"csv"_s }, true },
        { BankFormat::PlainText, u"text"_s, u"простой текст"_s, { u"txt"_s }, false },
    };
    return formats;
}

const BankFormatInfo &formatInfo(BankFormat format)
{
    for (const BankFormatInfo &info : bankFormats()) {
        if (info.format == format)
            return info;
    }
    Q_UNREACHABLE();
}

std::optional<BankFormat> formatNamed(const QString &name)
{
    for (const BankFormatInfo &info : bankFormats()) {
        if (info.name.compare(name, Qt::CaseInsensitive) == 0)
            return info.format;
    }
    return std::nullopt;
}

std::optional<BankFormat> formatOfSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const BankFormatInfo &info : bankFormats()) {
        if (info.suffixes.constFirst() == suffix && suffix != u"txt"_s)
            return info.format;
    }
    return std::nullopt;
}

namespace {

// A first row of fields separated by semicolons, or by commas with a number as the third field.
bool looksLikeCsv(const QString &text)
{
    static const QRegularExpression commaRow(u"^[^,]*,[^,]*,\\s*\"?[0-9]+\"?\\s*(,|$)"_s);
    const QString firstRow = text.trimmed().section(u'\n', 0, 0);
    return firstRow.count(u';') >= 2 || commaRow.match(firstRow).hasMatch();
}

} // namespace

BankFormat formatOfContent(const QByteArray &bytes)
{
    static const QRegularExpression aikenAnswer(u"^\\s*ANSWER\\s*:"_s, QRegularExpression::MultilineOption);
    // An opening brace followed by what begins GIFT's answers.
    static const QRegularExpression giftAnswers(
        u"(^|[^\\\\])\\{\\s*([=~#]|(T|F|TRUE|FALSE)\\s*[}#])"_s, QRegularExpression::CaseInsensitiveOption);
    const QString text = decodeSource(bytes.left(qsizetype(64) * 1024));
    if (text.trimmed().startsWith(u'<'))
        return BankFormat::MoodleXml;
    if (aikenAnswer.match(text).hasMatch())
        return BankFormat::Aiken;
    if (giftAnswers.match(text).hasMatch())
        return BankFormat::Gift;
    if (looksLikeCsv(text))
        return BankFormat::Csv;
    return BankFormat::PlainText;
}

std::optional<QByteArray> readSource(QIODevice &device)
{
    // Each piece is read straight into the end of the bytes, which grow ahead of the pieces.
    constexpr qint64 piece = 1 << 20;
    QByteArray bytes;
    for (;;) {
        const qsizetype before = bytes.size();
        bytes.resize(before + piece);
        const qint64 read = device.read(bytes.data() + before, piece);
        bytes.resize(before + std::max<qint64>(read, 0));
        if (read <= 0)
            return bytes;
        if (bytes.size() > maxSourceBytes)
            return std::nullopt;
    }
}

QString sourceTooLong()
{
    return u"файл длиннее %1 МиБ"_s.arg(maxSourceBytes / (qint64(1024) * 1024));
}

BankReport importBank(BankFormat format, QIODevice &device, const ImportOptions &options, TozmTest &test)
{
    const auto bytes = readSource(device);
    if (!bytes) {
        BankReport report;
        report.refusal = sourceTooLong();
        return report;
    }
    return importBank(format, *bytes, options, test);
}

BankReport importBank(
    BankFormat format, const QByteArray &bytes, const ImportOptions &options, TozmTest &test)
{
    BankReport report;
    BankBuilder builder(options, test, report);
    const DraftSink take = [&builder](const DraftQuest &draft) { builder.take(draft); };
    switch (format) {
    case BankFormat::Gift:
        readGift(decodeSource(bytes), report, take);
        break;
    case BankFormat::Aiken:
        readAiken(decodeSource(bytes), report, take);
        break;
    case BankFormat::MoodleXml:
        readMoodleXml(bytes, report, take);
        break;
    case BankFormat::Csv:
        readCsvBank(decodeSource(bytes), report, take);
        break;
    case BankFormat::PlainText:
        readPlainText(decodeSource(bytes), report, take);
        break;
    }
    builder.finish();
    return report;
}

bool exportBank(BankFormat format, const TozmTest &test, QIODevice &device)
{
    QByteArray bytes;
    switch (format) {
    case BankFormat::Gift:
        bytes = giftText(test).toUtf8();
        break;
    case BankFormat::MoodleXml:
        bytes = moodleXml(test);
        break;
    case BankFormat::Csv:
        // A spreadsheet takes the file for UTF-8 only when it begins with the byte order mark.
        bytes = "\xEF\xBB\xBF" + csvBankText(test).toUtf8();
        break;
    case BankFormat::Aiken:
    case BankFormat::PlainText:
        return false;
    }
    return device.write(bytes) == bytes.size();
}
