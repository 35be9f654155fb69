#include "ResultRecord.h"

#include "Grading.h"
#include "UGenOzmel.h"

long double ResultFigures::coefficient() const
{
    return KnowledgeCoef(score, maxScore);
}

int ResultFigures::grade() const
{
    return FivePointGrade(score, maxScore);
}

QByteArray TextPool::shared(const QByteArray &text)
{
    const auto found = m_texts.constFind(text);
    if (found != m_texts.cend())
        return *found;
    m_texts.insert(text, text);
    return text;
}

ResultFigures FiguresOf(const TozmTest &result)
{
    return { result.QuestCount(), result.CorrectCount(), result.Score(), result.MaxScore() };
}

ResultRecord RecordOf(const TozmTest &result)
{
    ResultRecord record;
    record.filePath = result.FileName();
    record.studName = result.StudName();
    record.testName = result.TestName();
    record.figures = FiguresOf(result);
    record.questions.reserve(result.QuestCount());
    for (int index = 0; index < result.QuestCount(); ++index) {
        const TQuest &quest = result.GetQuest(index);
        RecordedQuestion question;
        question.text = quest.Text();
        question.chosen = quest.Chosen();
        question.maxPoints = quest.MaxPoints();
        question.answers.reserve(quest.AnswerCount());
        question.points.reserve(quest.AnswerCount());
        for (int variant = 0; variant < quest.AnswerCount(); ++variant) {
            question.answers.append(quest.GetAnswer(variant));
            question.points.append(quest.GetPoints(variant));
        }
        record.questions.append(std::move(question));
    }
    return record;
}

void ShareTexts(ResultRecord &record, TextPool &pool)
{
    record.testName = pool.shared(record.testName);
    for (RecordedQuestion &question : record.questions) {
        question.text = pool.shared(question.text);
        for (QByteArray &answer : question.answers)
            answer = pool.shared(answer);
    }
}

ResultRecord ReadResultFile(const QString &path, const QDateTime &fileDate)
{
    TozmTest result;
    ResultRecord record;
    try {
        const TResultCode code = result.LoadFromFile(path);
        if (code == rcOk)
            record = RecordOf(result);
        else
            record.failure = ResultMessages[code].toString();
    } catch (const TestFileError &error) {
        record.failure = error.message();
    }
    record.filePath = path;
    record.fileDate = fileDate;
    return record;
}
