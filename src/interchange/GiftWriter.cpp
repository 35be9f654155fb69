#include "GiftWriter.h"

#include "BankWeights.h"
#include "Cp1251.h"
#include "UGenOzmel.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString escapedCharacters(const QString &text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar character : text) {
        if (character == u'\n') {
            result += u"\\n"_s;
            continue;
        }
        if (QStringView(u"~=#{}:\\").contains(character))
            result += u'\\';
        result += character;
    }
    return result;
}

QString plainOf(const QByteArray &stored)
{
    return fromCp1251(stored).replace(u"\r\n"_s, u"\n"_s);
}

// A text that would read as a comment or as a markup marker is marked as plain text.
QString escaped(const QString &text)
{
    static const QRegularExpression special(u"^(//|\\[(html|markdown|plain|moodle)\\])"_s);
    return (special.match(text).hasMatch() ? u"[plain]"_s : QString()) + escapedCharacters(text);
}

// The number of the first variant that is blank, which GIFT would write as an answer of no text
// that breaks the file for every reader; 0 if none is.
int blankVariant(const TQuest &quest)
{
    for (int v = 0; v < quest.AnswerCount(); ++v) {
        if (plainOf(quest.GetAnswer(v)).trimmed().isEmpty())
            return v + 1;
    }
    return 0;
}

} // namespace

QString giftText(const TozmTest &test, BankReport &report)
{
    QString text;
    for (int i = 0; i < test.QuestCount(); ++i) {
        const TQuest &quest = test.GetQuest(i);
        if (const int blank = blankVariant(quest)) {
            report.skip(questionPlace(i + 1),
                u"вариант %1 пуст, а GIFT не хранит пустых ответов: вопрос не записан"_s.arg(blank));
            continue;
        }
        if (!quest.Picture().isEmpty())
            report.note(questionPlace(i + 1), u"рисунок не записан: в GIFT рисунков нет"_s);
        const qint32 best = quest.MaxPoints();
        // A question with no wrong variant would read back as a short answer: its right ones are
        // then written with their weight.
        bool anyWrong = false;
        for (int v = 0; v < quest.AnswerCount(); ++v)
            anyWrong = anyWrong || quest.GetPoints(v) < best || best <= 0;
        if (best != 1)
            text += u"// баллы: %1\n"_s.arg(best);
        text += escaped(plainOf(quest.Text())) + u" {\n"_s;
        for (int v = 0; v < quest.AnswerCount(); ++v) {
            const qint32 points = quest.GetPoints(v);
            const QString answer = plainOf(quest.GetAnswer(v));
            // A right answer with "->" would read as a matching pair, and one that begins with "%"
            // as a weight: their weight is written.
            const bool plainRight = anyWrong && !answer.contains(u"->"_s) && !answer.startsWith(u'%');
            if (best > 0 && points >= best && plainRight)
                text += u"="_s;
            else if (points <= 0 && !answer.startsWith(u'%'))
                text += u"~"_s;
            else
                text += u"~%"_s + percentText(points, best) + u'%';
            text += escaped(answer) + u'\n';
        }
        text += u"}\n\n"_s;
    }
    return text;
}
