/*
 * Picks the format of a bank, reads its questions through the reader of that format and writes a
 * test back out. An import loads the device with readSource(), after which readBank() turns away
 * bytes that cannot be what the format needs, decodes them where the reader wants text, and passes
 * each draft to a sink. In importBank() that sink is a BankBuilder appending to the test while
 * reading goes on, so a refusal met halfway has to be undone with discard(). One report travels
 * through these steps, and its refusal chooses between finish() and discard().
 */
#include "BankFormat.h"

#include "AikenReader.h"
#include "BankText.h"
#include "CsvBank.h"
#include "DocumentReader.h"
#include "GiftReader.h"
#include "GiftWriter.h"
#include "MoodleXml.h"
#include "PlainTextReader.h"

#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

// Built on the first call and kept until the program ends, so the references formatInfo() returns
// stay valid. A new value of BankFormat needs a row here.
const QList<BankFormatInfo> &bankFormats()
{
    static const QList<BankFormatInfo> formats {
        { BankFormat::Gift, u"gift"_s, u"GIFT"_s, { u"gift"_s, u"txt"_s }, true },
        { BankFormat::Aiken, u"aiken"_s, u"Aiken"_s, { u"aiken"_s, u"txt"_s }, false },
        { BankFormat::MoodleXml, u"moodle"_s, u"Moodle XML"_s, { u"xml"_s }, true },
        { BankFormat::Csv, u"csv"_s, u"CSV"_s, { u"csv"_s }, true },
        { BankFormat::PlainText, u"text"_s, u"простой текст"_s, { u"txt"_s }, false },
        { BankFormat::Document, u"document"_s, u"документ Word или LibreOffice"_s, { u"docx"_s, u"odt"_s },
            false },
    };
    return formats;
}

const BankFormatInfo &formatInfo(BankFormat format)
{
    for (const BankFormatInfo &info : bankFormats()) {
        if (info.format == format)
            return info;
    }
    // Reached only by a value without a row in bankFormats(); the compiler may assume that this
    // does not happen, so there is no fallback.
    Q_UNREACHABLE();
}

// Looks at the name, not the title, in either case: "CSV" gives Csv, "Moodle XML" gives nothing.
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
    // Only what follows the last dot counts: "bank.gift.TXT" gives "txt" and so no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const BankFormatInfo &info : bankFormats()) {
        // Three rows list "txt"; without the second condition the first of them, GIFT, would claim
        // every such file.
        if (info.suffixes.contains(suffix) && suffix != u"txt"_s)
            return info.format;
    }
    return std::nullopt;
}

namespace {

// Both .docx and .odt are zip archives, and other zip files begin the same way, so a match shows
// an archive rather than a document.
constexpr QByteArrayView zipSignature = "PK\x03\x04";
constexpr QByteArrayView oldWordSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Over the first lines of the text: numbered questions and their lettered variants, as a typed
// test has them, against rows of fields separated by semicolons, or by commas with a number as
// the third field. A title line with commas does not make a typed test a spreadsheet.
bool looksLikeCsv(QStringView text)
{
    // The digit after the dot or bracket is ruled out so that a number does not pass for a
    // question: "12. Столица" matches, "1.5;2;3" does not.
    static const QRegularExpression typed(
        u"^\\s*([0-9]{1,6}[.)](?![0-9])|[*+]?\\s*[A-Za-zА-Яа-яЁё]\\)|[*+-]\\s)"_s);
    // Matches "Вопрос,Ответ,1", where the third field is a whole number, quoted or not.
    static const QRegularExpression commaRow(u"^[^,]*,[^,]*,\\s*\"?[0-9]+\"?\\s*(,|$)"_s);
    constexpr int linesLooked = 200;
    int typedLines = 0;
    int rows = 0;
    int looked = 0;
    for (const QStringView line : sourceLines(text)) {
        if (line.trimmed().isEmpty())
            continue;
        // Blank lines were passed over before this, so the limit is 200 lines with text.
        if (++looked > linesLooked)
            break;
        // The typed form is tried first: "1. a; b; c" counts as a question although it has two
        // semicolons.
        if (typed.match(line).hasMatch())
            ++typedLines;
        else if (line.count(u';') >= 2 || commaRow.match(line).hasMatch())
            ++rows;
    }
    // A tie is not a spreadsheet, nor is a text where neither kind of line was found.
    return rows > typedLines;
}

// Why a source cannot be read in the format; nothing when it can be tried.
std::optional<QString> unreadable(BankFormat format, const QByteArray &bytes)
{
    const QString asDocument = u"сохраните документ в формате .docx или .odt"_s;
    QByteArrayView content(bytes);
    // The mark is cut off so that a file holding nothing else counts as empty. The signatures
    // below are looked for in the uncut bytes.
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    if (content.trimmed().isEmpty())
        return u"файл пуст"_s;
    // Stands before the branch for documents, so that an old .doc opened as a document gets the
    // advice to save it anew and not just the answer that it is no document.
    if (bytes.startsWith(oldWordSignature))
        return u"это документ Word старого формата (.doc): "_s + asDocument;
    if (bytes.startsWith("{\\rtf"))
        return u"это документ RTF: "_s + asDocument;
    const bool archive = bytes.startsWith(zipSignature);
    // Returns before the tests for binary data, which an archive would fail.
    if (format == BankFormat::Document)
        return archive ? std::nullopt
                       : std::optional(u"это не документ Word (.docx) и не документ LibreOffice (.odt)"_s);
    if (archive)
        return u"это документ или архив, а не текст: документ Word или LibreOffice читается в формате «%1»"_s
            .arg(formatInfo(BankFormat::Document).title);
    // Zero bytes and other control bytes are what tells binary data from text; UTF-16 has zero
    // bytes of its own, which the decoder recognises.
    const QString binary = u"это не текст, а двоичные данные: банк вопросов берётся из текстового файла "
                           u"(GIFT, Aiken, Moodle XML, CSV, простой текст) или из документа .docx или .odt"_s;
    // The encoding and the control characters are judged by the first 64 KiB, while the search for
    // a zero byte below goes through the whole source.
    const SourceText start = decodeText(bytes.left(qsizetype(64) * 1024));
    const bool utf16 = start.encoding == SourceEncoding::Utf16;
    if (!utf16 && bytes.contains('\0'))
        return binary;
    const auto control = [](QChar character) {
        const char16_t code = character.unicode();
        return code < 0x20 && code != u'\n' && code != u'\r' && code != u'\t' && code != u'\f';
    };
    const qsizetype controls = std::count_if(start.text.cbegin(), start.text.cend(), control);
    // More than one control character in a hundred means binary data: of 1000 characters, 10 are
    // let through and 11 are not.
    if (controls * 100 > start.text.size())
        return binary;
    return std::nullopt;
}

// The question named is the first one beyond the limit: with a limit of 500 reading stops at
// question 501.
QString overLimit(int maxQuestions, const QString &place)
{
    return u"вопросов в файле больше %1, а тест вмещает не более %1; чтение остановлено на вопросе %2 (%3)"_s
        .arg(QLocale(QLocale::Russian).toString(maxQuestions),
            QLocale(QLocale::Russian).toString(maxQuestions + 1), place);
}

} // namespace

// The order of the tests decides when several would match: a text with both an ANSWER line and
// answers in braces is taken for Aiken, and rows are counted only when neither was found.
BankFormat formatOfContent(const QByteArray &bytes)
{
    static const QRegularExpression aikenAnswer(u"^\\s*ANSWER\\s*:"_s, QRegularExpression::MultilineOption);
    // An opening brace followed by what begins GIFT's answers.
    static const QRegularExpression giftAnswers(
        u"(^|[^\\\\])\\{\\s*([=~#]|(T|F|TRUE|FALSE)\\s*[}#])"_s, QRegularExpression::CaseInsensitiveOption);
    if (bytes.startsWith(zipSignature))
        return BankFormat::Document;
    // Only the first 64 KiB are looked at, so a mark of a format that first appears later has no
    // effect.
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

std::optional<QByteArray> readSource(QIODevice &device, const std::function<bool(qint64)> &goOn)
{
    // Each piece is read straight into the end of the bytes, which grow ahead of the pieces.
    constexpr qint64 piece = 1 << 20;
    QByteArray bytes;
    for (;;) {
        const qsizetype before = bytes.size();
        bytes.resize(before + piece);
        const qint64 read = device.read(bytes.data() + before, piece);
        // Cuts off the part of the piece that was not filled. A failed read gives -1, which must
        // not shorten the bytes already there.
        bytes.resize(before + std::max<qint64>(read, 0));
        if (read <= 0)
            return bytes;
        // Checked after the piece is in, so the bytes may pass the limit by up to one piece before
        // they are dropped; exactly 512 MiB is still accepted.
        if (bytes.size() > maxSourceBytes || (goOn && !goOn(bytes.size())))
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
    // Returns before a builder exists, so the test is left untouched.
    if (!bytes) {
        BankReport report;
        report.refusal = sourceTooLong();
        return report;
    }
    return importBank(format, *bytes, options, test);
}

void readBank(
    BankFormat format, const QByteArray &bytes, int maxQuestions, BankReport &report, const DraftSink &take)
{
    if (const auto problem = unreadable(format, bytes)) {
        report.refusal = *problem;
        return;
    }
    int read = 0;
    const DraftSink counted = [&](const DraftQuest &draft) {
        // Counts drafts, including those the sink later skips. With a limit of 3 the fourth draft
        // sets the refusal and is not handed on.
        if (++read > maxQuestions) {
            report.refusal = overLimit(maxQuestions, draft.place);
            return false;
        }
        return take(draft);
    };
    // Called only for the formats read as text, so the others get the raw bytes and no note on the
    // encoding. XML can declare an encoding of its own.
    const auto text = [&bytes, &report] {
        SourceText source = decodeText(bytes);
        noteEncoding(source, report);
        return std::move(source.text);
    };
    switch (format) {
    case BankFormat::Gift:
        readGift(text(), report, counted);
        break;
    case BankFormat::Aiken:
        readAiken(text(), report, counted);
        break;
    case BankFormat::MoodleXml:
        readMoodleXml(bytes, report, counted);
        break;
    case BankFormat::Csv:
        readCsvBank(text(), report, counted);
        break;
    case BankFormat::PlainText:
        readPlainText(text(), report, counted);
        break;
    case BankFormat::Document:
        readDocument(bytes, report, counted);
        break;
    }
}

BankReport importBank(
    BankFormat format, const QByteArray &bytes, const ImportOptions &options, TozmTest &test)
{
    BankReport report;
    // The builder keeps references to the options, the test and the report, so all three must
    // outlive it.
    BankBuilder builder(options, test, report);
    readBank(format, bytes, options.maxQuestions, report, [&builder](const DraftQuest &draft) {
        builder.take(draft);
        return true;
    });
    // Drafts before the refusal are already in the test, and discard() takes them back. finish()
    // may refuse as well, so the caller has to look at the returned report.
    if (report.refused())
        builder.discard();
    else
        builder.finish();
    return report;
}

QString importedTestName(const BankReport &report, const QString &fallback)
{
    // With no category, or with several, there is no single name to take.
    if (report.categories.size() != 1)
        return fallback;
    // "Курс/Тема 2" gives "Тема 2"; "Курс/" ends in an empty part and leads to the fallback.
    const QString last = report.categories.constFirst().section(u'/', -1).trimmed();
    return last.isEmpty() ? fallback : last;
}

bool exportBank(BankFormat format, const TozmTest &test, QIODevice &device, BankReport &report)
{
    // The whole output is made in memory first, so a format that cannot be written leaves the
    // device untouched.
    QByteArray bytes;
    switch (format) {
    case BankFormat::Gift:
        bytes = giftText(test, report).toUtf8();
        break;
    case BankFormat::MoodleXml:
        bytes = moodleXml(test);
        break;
    case BankFormat::Csv:
        // A spreadsheet takes the file for UTF-8 only when it begins with the byte order mark.
        bytes = "\xEF\xBB\xBF" + csvBankText(test, report).toUtf8();
        break;
    // These are the formats marked as not writable in bankFormats(); the two places must agree.
    case BankFormat::Aiken:
    case BankFormat::PlainText:
    case BankFormat::Document:
        return false;
    }
    // A failed write gives -1, which no size equals, so it counts as false like a short one.
    return device.write(bytes) == bytes.size();
}
