/*
 * Reads Aiken text line by line, gathering one question at a time and passing it on as a draft
 * once its ANSWER line arrives. A question that breaks the layout is reported under its first
 * line, and reading goes on with the next. The sink can end the reading by returning false.
 */
#include "AikenReader.h"

#include "BankText.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The question being gathered. Assigning {} to it starts afresh, which readAiken does after each
// finished or broken question.
class AikenQuest
{
public:
    bool started() const { return m_line > 0; }

    void addText(int line, const QString &text)
    {
        if (!started())
            m_line = line;
        m_text.append(text);
    }

    void addVariant(QChar letter, const QString &text)
    {
        m_letters.append(letter);
        m_variants.append(text);
    }

    bool hasVariants() const { return !m_variants.isEmpty(); }
    int line() const { return m_line; }

    std::optional<DraftQuest> finish(const QString &answer, BankReport &report) const
    {
        const QString place = linePlace(m_line);
        if (m_variants.isEmpty()) {
            report.skip(place, u"нет вариантов ответа"_s);
            return std::nullopt;
        }
        // The comparison is case-sensitive, though the word ANSWER is not: "answer: b" does not
        // name variant B. If a letter occurs twice, its first variant is the right one.
        const qsizetype right = answer.size() == 1 ? m_letters.indexOf(answer.front()) : -1;
        if (right < 0) {
            report.skip(place, u"ответ «%1» не называет ни одного варианта"_s.arg(answer));
            return std::nullopt;
        }
        DraftQuest draft;
        draft.place = place;
        draft.text = m_text.join(u'\n');
        for (qsizetype i = 0; i < m_variants.size(); ++i)
            draft.variants.append({ m_variants.at(i), i == right ? 100.0 : 0.0, {} });
        return draft;
    }

private:
    // Line numbers start at 1, so 0 means that no question has begun.
    int m_line = 0;
    QStringList m_text;
    // Runs parallel to m_variants: the index of a letter is the index of its text.
    QList<QChar> m_letters;
    QStringList m_variants;
};

} // namespace

void readAiken(const QString &text, BankReport &report, const DraftSink &take)
{
    // Ё is listed apart because it lies outside the range А-Я.
    static const QRegularExpression variant(u"^([A-ZА-ЯЁ])[.)]\\s*(.*)$"_s);
    static const QRegularExpression answer(
        u"^ANSWER\\s*:\\s*(.*)$"_s, QRegularExpression::CaseInsensitiveOption);
    const QList<QStringView> lines = sourceLines(text);
    AikenQuest quest;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines.at(i).trimmed();
        const int number = int(i + 1);
        if (line.isEmpty()) {
            if (quest.started())
                report.skip(linePlace(quest.line()), u"нет строки ANSWER с ответом"_s);
            quest = {};
            continue;
        }
        if (const auto found = answer.match(line); found.hasMatch()) {
            // The quest is reset after this line, so the next question may follow without a blank
            // line.
            if (!quest.started())
                report.skip(linePlace(number), u"строка ANSWER без вопроса"_s);
            else if (auto draft = quest.finish(found.captured(1).trimmed(), report); draft && !take(*draft))
                return;
            quest = {};
            continue;
        }
        const auto found = variant.match(line);
        // A first line such as "A. Smith wrote" is question text, as variants count only once a
        // question has begun.
        if (found.hasMatch() && quest.started()) {
            quest.addVariant(found.captured(1).front(), found.captured(2).trimmed());
        } else if (quest.hasVariants()) {
            report.skip(
                linePlace(quest.line()), u"строка %1 не вариант ответа и не строка ANSWER"_s.arg(number));
            quest = {};
            // What follows up to the next blank line belongs to the broken question.
            while (i + 1 < lines.size() && !lines.at(i + 1).trimmed().isEmpty())
                ++i;
        } else {
            quest.addText(number, line.toString());
        }
    }
    // The last question may end with the text, without a blank line to close it.
    if (quest.started())
        report.skip(linePlace(quest.line()), u"нет строки ANSWER с ответом"_s);
}
