#include "PlainTextReader.h"

#include "BankText.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

void finish(std::optional<DraftQuest> &quest, const DraftSink &take, BankReport &report)
{
    if (!quest)
        return;
    bool anyRight = false;
    for (const DraftVariant &variant : quest->variants)
        anyRight = anyRight || variant.percent > 0;
    if (quest->variants.isEmpty())
        report.skip(quest->place, u"нет вариантов ответа"_s);
    else if (!anyRight)
        report.skip(quest->place, u"не отмечен правильный вариант (знак * или + в начале строки)"_s);
    else
        take(*quest);
    quest.reset();
}

} // namespace

void readPlainText(const QString &text, BankReport &report, const DraftSink &take)
{
    static const QRegularExpression question(u"^[0-9]{1,6}[.)]\\s*(.*)$"_s);
    static const QRegularExpression variant(
        u"^(?:([*+])\\s*)?(?:([A-Za-zА-Яа-яЁё])\\)|(-)(?=\\s))?\\s*(.*)$"_s);
    std::optional<DraftQuest> quest;
    int ignoredBefore = 0;
    const QList<QStringView> lines = sourceLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        if (const auto found = question.match(line); found.hasMatch()) {
            finish(quest, take, report);
            quest.emplace();
            quest->place = linePlace(int(i + 1));
            quest->text = found.captured(1);
            continue;
        }
        if (!quest) {
            ++ignoredBefore;
            continue;
        }
        const auto found = variant.match(line);
        const bool right = found.capturedLength(1) > 0;
        if (right || found.capturedLength(2) > 0 || found.capturedLength(3) > 0)
            quest->variants.append({ found.captured(4), right ? 100.0 : 0.0, {} });
        else if (quest->variants.isEmpty())
            quest->text.append(u'\n').append(line);
        else
            quest->variants.last().text.append(u'\n').append(line);
    }
    finish(quest, take, report);
    if (ignoredBefore > 0)
        report.note(linePlace(1), u"строк до первого вопроса не взято: %1"_s.arg(ignoredBefore));
}
