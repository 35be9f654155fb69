/*
 * Turns a loaded test file into a plain record that can be compared and kept without the file's
 * own objects. Both readers load in their own way and meet in recordOfLoaded, which yields either
 * a filled record or one with a failure message. Pictures are kept only as digests, and shareTexts
 * can afterwards make equal texts of many records use one buffer.
 */
#include "ResultRecord.h"

#include "FileOutcome.h"
#include "Grading.h"

#include <QCryptographicHash>

long double ResultFigures::coefficient() const
{
    return KnowledgeCoef(score, maxScore);
}

int ResultFigures::grade() const
{
    return FivePointGrade(score, maxScore);
}

// The first copy of a text goes into the pool and later equal ones are answered with it;
// QByteArray shares its data implicitly, so the duplicates' own buffers can be freed.
QByteArray TextPool::shared(const QByteArray &text)
{
    const auto found = m_texts.constFind(text);
    if (found != m_texts.cend())
        return *found;
    m_texts.insert(text, text);
    return text;
}

QByteArray pictureDigest(const BmpPicture &picture)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    const QImage image = picture.toImage();
    // A picture that can't be decoded is identified by its raw bytes, after a word that marks this
    // kind of digest.
    if (image.isNull()) {
        digest.addData("bytes");
        digest.addData(picture.bmpData());
        return digest.result();
    }
    const auto addNumber = [&](qint64 number) {
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(&number), sizeof number));
    };
    // Size and format go in ahead of the pixels, so images of 2 by 8 and 4 by 4 with the same
    // pixel bytes get different digests.
    addNumber(image.width());
    addNumber(image.height());
    addNumber(image.format());
    // Indexed pixels mean nothing without their colours: the same indices with another palette are
    // another picture.
    for (const QRgb colour : image.colorTable())
        addNumber(colour);
    // A row's padding at its end is no part of the picture.
    const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
    // With 10 pixels of 24 bits a row counts (240 + 7) / 8 = 30 bytes, though QImage aligns it to
    // 32.
    for (int row = 0; row < image.height(); ++row)
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(row)), rowBytes));
    return digest.result();
}

// The student's name alone tells a result from a plain test.
bool isResult(const TozmTest &test)
{
    return !test.StudName().isEmpty();
}

ResultRecord recordOf(const TozmTest &result)
{
    ResultRecord record;
    record.filePath = result.FileName();
    record.studName = result.StudName();
    record.testName = result.TestName();
    record.figures = { result.totals() };
    record.questions.reserve(result.QuestCount());
    for (int index = 0; index < result.QuestCount(); ++index) {
        const TQuest &quest = result.GetQuest(index);
        RecordedQuestion question;
        question.text = quest.Text();
        question.chosen = quest.Chosen();
        question.maxPoints = quest.MaxPoints();
        // Without a picture the digest stays empty, so two questions without one compare as equal.
        if (!quest.Picture().isEmpty())
            question.picture = pictureDigest(quest.Picture());
        question.answers.reserve(quest.AnswerCount());
        question.points.reserve(quest.AnswerCount());
        // Answers and points are appended together, so one index serves both lists.
        for (int variant = 0; variant < quest.AnswerCount(); ++variant) {
            question.answers.append(quest.GetAnswer(variant));
            question.points.append(quest.GetPoints(variant));
        }
        record.questions.append(std::move(question));
    }
    return record;
}

void shareTexts(ResultRecord &record, TextPool &pool)
{
    record.testName = pool.shared(record.testName);
    for (RecordedQuestion &question : record.questions) {
        question.text = pool.shared(question.text);
        question.picture = pool.shared(question.picture);
        for (QByteArray &answer : question.answers)
            answer = pool.shared(answer);
    }
}

namespace {

ResultRecord recordOfLoaded(
    const FileOutcome &outcome, const TozmTest &result, const QString &path, const QDateTime &fileDate)
{
    ResultRecord record;
    if (!outcome.succeeded())
        record.failure = outcome.message();
    else if (!isResult(result))
        record.failure = notAResultMessage.toString();
    else
        record = recordOf(result);
    // Set last, because recordOf replaces the whole record, path included; a failed record gets
    // its path and date here too.
    record.filePath = path;
    record.fileDate = fileDate;
    return record;
}

} // namespace

ResultRecord readResultFile(const QString &path, const QDateTime &fileDate)
{
    TozmTest result;
    const FileOutcome outcome = loadTestFile(result, path);
    return recordOfLoaded(outcome, result, path, fileDate);
}

ResultRecord readResultBytes(const QByteArray &fileBytes, const QString &path, const QDateTime &fileDate)
{
    TozmTest result;
    const FileOutcome outcome = loadTestBytes(result, fileBytes);
    return recordOfLoaded(outcome, result, path, fileDate);
}
