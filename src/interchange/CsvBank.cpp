/*
 * Reads question banks from CSV text and writes a test back as such text. Reading splits the whole
 * text into rows first, then turns each row that is neither blank nor a header into a draft and
 * hands it to `take`, which can end the reading by returning false. Writing builds rows of the
 * same shape under a header row. The two directions share startsAsFormulaText, so an apostrophe
 * put before a formula-like text on writing comes off again on reading.
 */
#include "CsvBank.h"

#include "BankText.h"
#include "Cp1251.h"
#include "CsvField.h"
#include "UGenOzmel.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView formulaStarters = u"=+-@\t\r";

// Apostrophes, then what a spreadsheet would run as a formula.
bool startsAsFormulaText(const QString &text)
{
    qsizetype next = 0;
    while (next < text.size() && text.at(next) == u'\'')
        ++next;
    // At least one apostrophe must come first: "'=1" and "''=1" match, "=1" and a lone "'" do not.
    return next > 0 && next < text.size() && formulaStarters.contains(text.at(next));
}

struct Row
{
    int line = 0;
    QStringList fields;
};

// Counts both separators up to the first line break outside quotes and skips quoted ones, so
// `"a;b",1` gives one comma against no semicolons and the answer is a comma. A tie, such as a line
// with neither, gives a semicolon.
QChar separatorOf(const QString &text)
{
    qsizetype semicolons = 0;
    qsizetype commas = 0;
    bool quoted = false;
    for (const QChar character : text) {
        if (character == u'"')
            quoted = !quoted;
        else if (!quoted && (character == u'\n' || character == u'\r'))
            break;
        else if (!quoted && character == u';')
            ++semicolons;
        else if (!quoted && character == u',')
            ++commas;
    }
    return commas > semicolons ? u',' : u';';
}

// Rows of quoted or bare fields; a quoted field may hold separators, doubled quotes and line breaks.
QList<Row> csvRows(const QString &text, QChar separator)
{
    QList<Row> rows;
    Row row { 1, {} };
    QString field;
    bool quoted = false;
    // Kept after the closing quote, so that an empty quoted field at the end of the text still
    // counts as a field and only quoted fields lose an apostrophe.
    bool wasQuoted = false;
    int line = 1;
    const auto endField = [&] {
        // The apostrophe that keeps a formula-like text as text is not part of the text.
        if (wasQuoted && startsAsFormulaText(field))
            field.remove(0, 1);
        row.fields.append(field);
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (quoted) {
            // A doubled quote is one quote of the text; a single one ends the quoted part, so this
            // test has to come first.
            if (character == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (character == u'"') {
                quoted = false;
            } else if (character == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                continue;
            } else {
                if (character == u'\n')
                    ++line;
                field += character == u'\r' ? u'\n' : character;
            }
        } else if (character == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only while the field is empty; later in a bare field it
            // is an ordinary character.
            quoted = wasQuoted = true;
        } else if (character == separator) {
            endField();
        } else if (character == u'\n' || character == u'\r') {
            if (character == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            endField();
            rows.append(row);
            row = { ++line, {} };
        } else {
            field += character;
        }
    }
    // The last row may lack a line end; a text that ends in one adds no further row.
    if (!field.isEmpty() || wasQuoted || !row.fields.isEmpty()) {
        endField();
        rows.append(row);
    }
    return rows;
}

bool isBlank(const Row &row)
{
    for (const QString &field : row.fields) {
        if (!field.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

void readCsvBank(const QString &text, BankReport &report, const DraftSink &take)
{
    const QList<Row> rows = csvRows(text, separatorOf(text));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        if (isBlank(row))
            continue;
        const QString place = linePlace(row.line);
        if (r == 0 && row.fields.size() > 2 && !row.fields.at(2).trimmed().isEmpty()
            && !numberOf(row.fields.at(2))) {
            report.note(place, u"первая строка принята за заголовок"_s);
            continue;
        }
        DraftQuest draft;
        draft.place = place;
        // A spreadsheet keeps blanks at the ends of a cell: so does the test.
        draft.text = row.fields.at(0);
        bool readable = true;
        for (qsizetype f = 1; f < row.fields.size() && readable; f += 2) {
            const QString &variant = row.fields.at(f);
            const QString points = f + 1 < row.fields.size() ? row.fields.at(f + 1).trimmed() : QString();
            if (variant.trimmed().isEmpty() && points.isEmpty())
                continue;
            // A variant without points is worth 0; a pair with neither text nor points has been
            // passed over above.
            const auto value = points.isEmpty() ? std::optional(0.0) : numberOf(points);
            if (!value) {
                report.skip(
                    place, u"баллы «%1» варианта %2 не число"_s.arg(points).arg(draft.variants.size() + 1));
                readable = false;
            } else {
                draft.variants.append({ variant, 0, value });
            }
        }
        // One unreadable number drops the whole question but not the rows after it.
        if (readable && !take(draft))
            return;
    }
}

QString csvBankText(const TozmTest &test, BankReport &report)
{
    constexpr QChar separator = u';';
    const auto field = [separator](const QByteArray &stored) {
        const QString text = fromCp1251(stored).replace(u"\r\n"_s, u"\n"_s);
        // A text that begins as the apostrophe of a formula-like one does gets its own apostrophe,
        // which the reader takes off.
        if (startsAsFormulaText(text))
            return u"\"'"_s + QString(text).replace(u'"', u"\"\""_s) + u'"';
        return csvField(text, separator);
    };
    int widest = 0;
    for (int i = 0; i < test.QuestCount(); ++i)
        widest = std::max(widest, test.GetQuest(i).AnswerCount());
    QStringList header { u"Вопрос"_s };
    // At least one variant is named even for a test without any: readCsvBank looks for a
    // non-number in the third field to know a header.
    for (int v = 1; v <= std::max(widest, 1); ++v)
        header << u"Вариант %1"_s.arg(v) << u"Баллы %1"_s.arg(v);
    QString text = header.join(separator) + u"\r\n"_s;
    for (int i = 0; i < test.QuestCount(); ++i) {
        const TQuest &quest = test.GetQuest(i);
        if (!quest.Picture().isEmpty())
            report.note(questionPlace(i + 1), u"рисунок не записан: в CSV рисунков нет"_s);
        QStringList row { field(quest.Text()) };
        for (int v = 0; v < quest.AnswerCount(); ++v)
            row << field(quest.GetAnswer(v)) << QString::number(quest.GetPoints(v));
        text += row.join(separator) + u"\r\n"_s;
    }
    return text;
}
