#include "GiftWriter.h"

#include "BankWeights.h"
#include "Cp1251.h"
#include "UGenOzmel.h"

using namespace Qt::StringLiterals;

namespace {

QString escaped(const QByteArray &stored)
{
    QString text = fromCp1251(stored);
    text.replace(u"\r\n"_s, u"\n"_s);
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

} // namespace

QString giftText(const TozmTest &test)
{
    QString text;
    for (int i = 0; i < test.QuestCount(); ++i) {
        const TQuest &quest = test.GetQuest(i);
        const qint32 best = quest.MaxPoints();
        // A question with no wrong variant would read back as a short answer: its right ones are
        // then written with their weight.
        bool anyWrong = false;
        for (int v = 0; v < quest.AnswerCount(); ++v)
            anyWrong = anyWrong || quest.GetPoints(v) < best || best <= 0;
        if (best != 1)
            text += u"// баллы: %1\n"_s.arg(best);
        text += escaped(quest.Text()) + u" {\n"_s;
        for (int v = 0; v < quest.AnswerCount(); ++v) {
            const qint32 points = quest.GetPoints(v);
            if (anyWrong && best > 0 && points >= best)
                text += u"="_s;
            else if (points <= 0)
                text += u"~"_s;
            else
                text += u"~%"_s + percentText(points, best) + u'%';
            text += escaped(quest.GetAnswer(v)) + u'\n';
        }
        text += u"}\n\n"_s;
    }
    return text;
}
