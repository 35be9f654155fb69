#include "GiftReader.h"

#include "BankText.h"
#include "PlainMarkup.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView specials = u"~=#{}:\\";

// Markup of a text: [html], [markdown], [plain] or [moodle] before it.
enum class Markup { Plain, Html, Markdown };

struct Block
{
    int line = 0;
    QString text;
    std::optional<double> grade;
};

// The index of the first `wanted` at or after `from` that no backslash escapes; -1 if none.
// `wanted` does not begin with a backslash.
qsizetype findUnescaped(QStringView text, QStringView wanted, qsizetype from = 0)
{
    // Reading starts unescaped at `from`, so a candidate is escaped when an odd run of backslashes
    // after `from` stands right before it.
    for (qsizetype found = text.indexOf(wanted, from); found >= 0; found = text.indexOf(wanted, found + 1)) {
        qsizetype backslashes = 0;
        while (found - backslashes > from && text.at(found - backslashes - 1) == u'\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return found;
    }
    return -1;
}

// Where the next answer begins: the first = or ~ at or after `from` that no backslash escapes; the
// text's end if none.
qsizetype nextAnswer(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == u'\\')
            ++i;
        else if (character == u'=' || character == u'~')
            return i;
    }
    return text.size();
}

// Writes `text` with its escapes undone into `result`, in the buffer `result` holds: an escape only
// ever makes the text shorter.
void unescape(QStringView text, QString &result)
{
    result.resize(text.size());
    QChar *const begin = result.data();
    qsizetype firstEscape = text.indexOf(u'\\');
    if (firstEscape < 0)
        firstEscape = text.size();
    std::copy_n(text.data(), firstEscape, begin);
    QChar *out = begin + firstEscape;
    for (qsizetype i = firstEscape; i < text.size(); ++i) {
        QChar character = text.at(i);
        if (character == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == u'n' || specials.contains(next)) {
                character = next == u'n' ? QChar(u'\n') : next;
                ++i;
            }
        }
        *out++ = character;
    }
    result.truncate(out - begin);
}

// Takes a leading markup marker off `text`.
std::optional<Markup> takeMarkup(QStringView &text)
{
    static const QRegularExpression marker(u"^\\s*\\[(html|markdown|plain|moodle)\\]"_s);
    const auto first
        = std::find_if_not(text.cbegin(), text.cend(), [](QChar character) { return character.isSpace(); });
    if (first == text.cend() || *first != u'[')
        return std::nullopt;
    const QRegularExpressionMatch found = marker.match(text);
    if (!found.hasMatch())
        return std::nullopt;
    text = text.sliced(found.capturedLength());
    const QStringView name = found.capturedView(1);
    if (name == u"html"_s)
        return Markup::Html;
    if (name == u"markdown"_s)
        return Markup::Markdown;
    return Markup::Plain;
}

// Writes the plain text of `text` into `plain`, reusing its buffer.
void plainText(QStringView text, Markup markup, QString &plain)
{
    unescape(text.trimmed(), plain);
    switch (markup) {
    case Markup::Html:
        plain = htmlToPlain(plain);
        break;
    case Markup::Markdown:
        plain = markdownToPlain(plain);
        break;
    case Markup::Plain:
        // Blanks at the ends go, an escaped line break among them.
        plain = std::move(plain).trimmed();
        break;
    }
}

class BlockReader
{
public:
    BlockReader(const Block &block, BankReport &report)
        : m_block(block), m_place(linePlace(block.line)), m_report(report)
    {
    }

    // Fills `draft`, reusing the buffers of the question it held before; false when the block is
    // not taken.
    bool read(DraftQuest &draft)
    {
        QStringView text = m_block.text;
        if (text.startsWith(u"::")) {
            const qsizetype titleEnd = findUnescaped(text, u"::", 2);
            if (titleEnd < 0)
                return skip(u"название вопроса не закрыто знаками ::"_s);
            text = text.sliced(titleEnd + 2);
        }
        const Markup markup = takeMarkup(text).value_or(Markup::Plain);
        const qsizetype open = findUnescaped(text, u"{");
        if (open < 0)
            return skip(u"нет ответов в фигурных скобках: это описание, а не вопрос"_s);
        const qsizetype close = findUnescaped(text, u"}", open + 1);
        if (close < 0)
            return skip(u"нет закрывающей фигурной скобки"_s);
        QStringView after = text.sliced(close + 1);
        // A comment after the answers is no part of the question.
        if (after.trimmed().startsWith(u"//"))
            after = {};
        if (findUnescaped(after, u"{") >= 0)
            return skip(
                u"после ответов в фигурных скобках начинается ещё один вопрос: между вопросами нужна пустая строка"_s);

        draft.place = m_place;
        draft.grade = m_block.grade;
        const QStringView before = text.left(open);
        plainText(before, markup, draft.text);
        if (!after.trimmed().isEmpty())
            addBlank(before, after, markup, draft.text);
        const QStringView answers = text.sliced(open + 1, close - open - 1).trimmed();
        if (answers.isEmpty())
            return notImportable(u"«эссе»"_s);
        if (answers.startsWith(u'#'))
            return notImportable(u"«числовой ответ»"_s);
        return readTrueFalse(answers, draft) || readChoices(answers, markup, draft);
    }

private:
    bool skip(const QString &reason)
    {
        m_report.skip(m_place, reason);
        return false;
    }

    // A question with text after its answers is a missing-word one: the answers stand for the
    // blank between the two parts.
    static void addBlank(QStringView before, QStringView after, Markup markup, QString &text)
    {
        QString rest;
        plainText(after, markup, rest);
        if (!text.isEmpty() && before.back().isSpace())
            text += u' ';
        text += u"_____"_s;
        if (!rest.isEmpty() && after.front().isSpace())
            text += u' ';
        text += rest;
    }

    bool notImportable(const QString &kind)
    {
        return skip(u"вопрос %1 не может быть взят: тест хранит только вопросы с выбором ответа"_s.arg(kind));
    }

    void noteFeedback()
    {
        if (!m_feedbackNoted)
            m_report.note(m_place, u"отзывы к ответам отброшены"_s);
        m_feedbackNoted = true;
    }

    bool readTrueFalse(QStringView answers, DraftQuest &draft)
    {
        static const QRegularExpression trueFalse(u"^(T|TRUE|F|FALSE)\\s*(#.*)?$"_s,
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        if (answers.front().toUpper() != u'T' && answers.front().toUpper() != u'F')
            return false;
        const QRegularExpressionMatch found = trueFalse.match(answers);
        if (!found.hasMatch())
            return false;
        if (found.capturedLength(2) > 0)
            noteFeedback();
        const bool right = found.capturedView(1).front().toUpper() == u'T';
        draft.variants
            = { { u"Верно"_s, right ? 100.0 : 0.0, {} }, { u"Неверно"_s, right ? 0.0 : 100.0, {} } };
        return true;
    }

    bool readChoices(QStringView answers, Markup markup, DraftQuest &draft)
    {
        if (nextAnswer(answers, 0) != 0)
            return skip(u"ответ в фигурных скобках не начинается со знака = или ~"_s);
        bool anyWrong = false;
        qsizetype start = 0;
        qsizetype taken = 0;
        while (start < answers.size()) {
            const qsizetype end = nextAnswer(answers, start + 1);
            const bool right = answers.at(start) == u'=';
            anyWrong = anyWrong || !right;
            QStringView answer = answers.sliced(start + 1, end - start - 1);
            if (right && findUnescaped(answer, u"->") >= 0)
                return notImportable(u"«на соответствие»"_s);
            const auto weight = takeWeight(answer);
            if (!weight)
                return false;
            const qsizetype feedback = findUnescaped(answer, u"#");
            if (feedback >= 0) {
                noteFeedback();
                answer.truncate(feedback);
            }
            // An answer may have markup of its own; else it has the question's.
            const Markup answerMarkup = takeMarkup(answer).value_or(markup);
            if (taken == draft.variants.size())
                draft.variants.emplace_back();
            DraftVariant &variant = draft.variants[taken++];
            plainText(answer, answerMarkup, variant.text);
            variant.percent = weight->value_or(right ? 100.0 : 0.0);
            variant.points.reset();
            start = end;
        }
        draft.variants.resize(taken);
        return anyWrong || notImportable(u"«короткий ответ»"_s);
    }

    // A weight %N% before the answer text; nothing inside when it has none, no value at all when it
    // is not a number.
    std::optional<std::optional<double>> takeWeight(QStringView &answer)
    {
        qsizetype open = 0;
        while (open < answer.size() && answer.at(open).isSpace())
            ++open;
        if (open == answer.size() || answer.at(open) != u'%')
            return std::optional<double>();
        const qsizetype close = answer.indexOf(u'%', open + 1);
        if (close < 0)
            return std::optional<double>();
        const QStringView weight = answer.sliced(open + 1, close - open - 1);
        const auto percent = numberOf(weight);
        if (!percent) {
            skip(u"вес ответа «%1» не число"_s.arg(weight));
            return std::nullopt;
        }
        answer = answer.sliced(close + 1);
        return std::optional<double>(percent);
    }

    const Block &m_block;
    const QString m_place;
    BankReport &m_report;
    bool m_feedbackNoted = false;
};

// The comment "// баллы: N" that gives the next question's points.
std::optional<double> pointsComment(QStringView line)
{
    const QStringView comment = line.sliced(2).trimmed();
    constexpr QStringView label = u"баллы:";
    if (!comment.startsWith(label))
        return std::nullopt;
    const auto points = numberOf(comment.sliced(label.size()));
    if (!points || *points < 0 || *points != std::floor(*points))
        return std::nullopt;
    return points;
}

} // namespace

void readGift(const QString &text, BankReport &report, const DraftSink &take)
{
    const QList<QStringView> lines = sourceLines(text);
    Block block;
    std::optional<double> nextGrade;
    // One draft for every question, so that their texts reuse its buffers.
    DraftQuest draft;
    QString category;
    // False once `take` wants no more.
    const auto finish = [&] {
        bool goOn = true;
        if (!block.text.isEmpty() && BlockReader(block, report).read(draft)) {
            goOn = take(draft);
            if (!category.isEmpty() && !report.categories.contains(category))
                report.categories.append(category);
        }
        // The buffer is kept for the next question.
        block.text.resize(0);
        block.line = 0;
        block.grade.reset();
        return goOn;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines.at(i).trimmed();
        const int number = int(i + 1);
        if (line.isEmpty()) {
            if (!finish())
                return;
            continue;
        }
        if (line.startsWith(u"//"_s)) {
            if (block.text.isEmpty())
                if (const auto grade = pointsComment(line))
                    nextGrade = grade;
            continue;
        }
        if (block.text.isEmpty() && line.startsWith(u"$CATEGORY:"_s)) {
            category = line.sliced(10).trimmed().toString();
            report.note(
                linePlace(number), u"категория «%1» не взята: тест не делится на категории"_s.arg(category));
            continue;
        }
        if (block.text.isEmpty()) {
            block.line = number;
            block.grade = std::exchange(nextGrade, std::nullopt);
            block.text.append(line);
        } else {
            block.text.append(u'\n').append(line);
        }
    }
    finish();
}
