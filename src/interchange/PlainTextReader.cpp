/*
 * Turns lines of typed text into draft questions and hands the usable ones to a sink. Both entry
 * points feed their lines in order to one TypedReader, which keeps a single question open: a
 * numbered line closes it and opens the next, while other lines add variants, text or a picture to
 * it. A question is judged only when it closes, so finish() must follow the last line. When the
 * sink answers false, reading stops at once.
 */
#include "PlainTextReader.h"

#include "BankText.h"

#include <QRegularExpression>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Holds `take` by reference, so the sink must outlive the reader. m_emphasized runs parallel to
// the variants of the open question, one flag for each.
class TypedReader
{
public:
    TypedReader(BankReport &report, const DraftSink &take) : m_report(report), m_take(take) { }

    // False once `take` wants no more.
    bool read(QStringView text, const QString &place, bool emphasized, const QByteArray &picture)
    {
        static const QRegularExpression question(u"^[0-9]{1,6}[.)]\\s*(.*)$"_s);
        // Mark, label and text: "*б) 12" gives "*", "б" and "12". Each of them may be absent, so a
        // plain line matches too, with only its text captured. A dash needs a blank after it,
        // which keeps "-5" from starting a variant.
        static const QRegularExpression variant(
            u"^(?:([*+])\\s*)?(?:([A-Za-zА-Яа-яЁё])\\)|(-)(?=\\s))?\\s*(.*)$"_s);
        const QStringView line = text.trimmed();
        if (line.isEmpty() && picture.isEmpty())
            return true;
        if (const auto found = question.match(line); found.hasMatch()) {
            // The question before is delivered first; if the sink then wants no more, the new one
            // is not begun.
            if (!finish())
                return false;
            m_quest.emplace();
            m_quest->place = place;
            m_quest->text = found.captured(1);
            m_emphasized.clear();
            takePicture(picture);
            return true;
        }
        if (!m_quest) {
            ++m_ignoredBefore;
            return true;
        }
        if (line.isEmpty()) {
            takePicture(picture);
            return true;
        }
        const auto found = variant.match(line);
        const bool right = found.capturedLength(1) > 0;
        if (right || found.capturedLength(2) > 0 || found.capturedLength(3) > 0) {
            m_quest->variants.append({ found.captured(4), right ? 100.0 : 0.0, {} });
            m_emphasized.append(emphasized);
        } else if (m_quest->variants.isEmpty()) {
            m_quest->text.append(u'\n').append(line);
            takePicture(picture);
        } else {
            m_quest->variants.last().text.append(u'\n').append(line);
        }
        return true;
    }

    bool finish()
    {
        if (!m_quest)
            return true;
        DraftQuest &quest = *m_quest;
        bool anyRight = false;
        for (const DraftVariant &variant : quest.variants)
            anyRight = anyRight || variant.percent > 0;
        // Where no mark says which variant is right, bold or underlined ones do, unless all are.
        const bool someEmphasized = m_emphasized.contains(true) && m_emphasized.contains(false);
        // Flags true, false, false give 100, 0, 0. Flags that are all alike tell nothing, and the
        // question is then skipped for want of a right variant.
        if (!anyRight && someEmphasized) {
            for (qsizetype i = 0; i < quest.variants.size(); ++i)
                quest.variants[i].percent = m_emphasized.at(i) ? 100.0 : 0.0;
            anyRight = true;
        }
        bool goOn = true;
        // A skipped question leaves goOn true: only the sink can end the reading.
        if (quest.variants.isEmpty())
            m_report.skip(quest.place, u"нет вариантов ответа"_s);
        else if (!anyRight)
            m_report.skip(quest.place, u"не отмечен правильный вариант (знак * или + в начале строки)"_s);
        else
            goOn = m_take(quest);
        m_quest.reset();
        return goOn;
    }

    void noteIgnored(const QString &firstPlace) const
    {
        if (m_ignoredBefore > 0)
            m_report.note(firstPlace, u"строк до первого вопроса не взято: %1"_s.arg(m_ignoredBefore));
    }

private:
    void takePicture(const QByteArray &picture)
    {
        // Once variants have begun, a picture no longer belongs to the question.
        if (picture.isEmpty() || !m_quest->variants.isEmpty())
            return;
        if (m_quest->picture.isEmpty())
            m_quest->picture = picture;
        else
            m_report.note(m_quest->place, u"взят только первый рисунок вопроса"_s);
    }

    BankReport &m_report;
    const DraftSink &m_take;
    std::optional<DraftQuest> m_quest;
    QList<bool> m_emphasized;
    int m_ignoredBefore = 0;
};

} // namespace

void readPlainText(const QString &text, BankReport &report, const DraftSink &take)
{
    TypedReader reader(report, take);
    const QList<QStringView> lines = sourceLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!reader.read(lines.at(i), linePlace(int(i + 1)), false, {}))
            return;
    }
    // No numbered line follows the last question to close it.
    if (reader.finish())
        reader.noteIgnored(linePlace(1));
}

void readTypedLines(const QList<TypedLine> &lines, const std::function<QString(int)> &place,
    BankReport &report, const DraftSink &take)
{
    TypedReader reader(report, take);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TypedLine &line = lines.at(i);
        if (!reader.read(line.text, place(int(i + 1)), line.emphasized, line.picture))
            return;
    }
    if (reader.finish())
        reader.noteIgnored(place(1));
}
