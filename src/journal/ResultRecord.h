#pragma once

#include "UGenOzmel.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One question of a stored result as the journal keeps it: texts in code page 1251, the picture
// only by its digest.
struct RecordedQuestion
{
    QByteArray text;
    QList<QByteArray> answers;
    QList<qint32> points;
    qint32 chosen = -1;
    qint32 maxPoints = 0; // the question's best points, as the test model counts them
    QByteArray picture; // pictureDigest of the question's picture; empty when it has none

    // The chosen index when it names a variant, otherwise -1.
    int chosenVariant() const { return chosen >= 0 && chosen < answers.size() ? chosen : -1; }
    // The points of the chosen variant; none when the question is not answered.
    std::optional<qint32> chosenPoints() const
    {
        return chosenVariant() >= 0 ? std::optional(points.at(chosen)) : std::nullopt;
    }
};

// The totals of a result, as the test model computes them.
struct ResultFigures : ScoreTotals
{
    qint32 wrong() const { return questions - correct; }
    long double coefficient() const;
    int grade() const;
};

// A result file as the journal holds it: where it lies, when it was written, its names and figures,
// and its questions for statistics and re-grading. A file that did not load keeps its message in
// `failure` and nothing else but its path and date.
struct ResultRecord
{
    QString filePath;
    QDateTime fileDate;
    QString failure;
    QByteArray studName;
    QByteArray testName;
    ResultFigures figures;
    QList<RecordedQuestion> questions;

    bool loaded() const { return failure.isEmpty(); }
};

// Shares equal texts between records, so a class of results of one test keeps each text once.
class TextPool
{
public:
    QByteArray shared(const QByteArray &text);

private:
    QHash<QByteArray, QByteArray> m_texts;
};

// Tells pictures apart by what they show: their size, pixel format and pixels, so a bitmap whose
// resolution fields or headers alone changed (as after a trip through another program) is the
// same picture. A picture that does not decode is known by its bytes.
QByteArray pictureDigest(const BmpPicture &picture);

ResultRecord recordOf(const TozmTest &result);

// Makes the record's texts the pool's copies of them.
void shareTexts(ResultRecord &record, TextPool &pool);

// Why a test file is not taken for a result: a result always names the person tested.
inline constexpr QStringView notAResultMessage
    = u"это файл теста, а не результат: в нём нет имени тестируемого";

// Whether a loaded file is a result rather than a test.
bool isResult(const TozmTest &test);

// Loads a result file written at `fileDate`. A file that cannot be opened, does not load or is not
// a result gives a record with the message that the program shows for it.
ResultRecord readResultFile(const QString &path, const QDateTime &fileDate);
// The same for the bytes of a result file already read.
ResultRecord readResultBytes(const QByteArray &fileBytes, const QString &path, const QDateTime &fileDate);
