/*
 * Converts a test to JSON and fills a test from JSON. Writing walks the questions and their
 * answers, then adds totals worked out from the test. Reading goes down the same tree with a
 * FieldReader for each object, which checks type and range and names the field by its path.
 * Failures travel as an empty optional or false, while the message gathers in one `error` string
 * passed down from testFromJson, where the first message stays.
 */
#include "TestJson.h"

#include "Cp1251.h"
#include "Grading.h"
#include "Limits.h"
#include "UGenOzmel.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The JSON number is the double nearest to S / M. Narrowing the extended-precision coefficient
// rounds twice and now and then lands one unit in the last place away from it.
double coefficientNumber(qint32 score, qint32 maxScore)
{
    // Dividing by a maximum of 0 would give NaN or infinity, for which JSON has no number, so
    // KnowledgeCoef decides that case. Otherwise 2 of 3 is 2.0 / 3.0, rounded once.
    return maxScore == 0 ? double(KnowledgeCoef(score, maxScore)) : double(score) / double(maxScore);
}

QJsonValue pictureToJson(const BmpPicture &picture)
{
    if (picture.isEmpty())
        return QJsonValue::Null;
    // The size is there for whoever reads the JSON; readPicture takes only "bmp" back. An empty
    // picture is written as null, which readPicture accepts as no picture.
    const QSize size = picture.size();
    return QJsonObject {
        { u"width"_s, size.width() },
        { u"height"_s, size.height() },
        { u"bmp"_s, QString::fromLatin1(picture.bmpData().toBase64()) },
    };
}

QJsonObject questToJson(const TQuest &quest)
{
    QJsonArray answers;
    for (int i = 0; i < quest.AnswerCount(); ++i)
        answers.append(QJsonObject {
            { u"text"_s, fromCp1251(quest.GetAnswer(i)) }, { u"points"_s, quest.GetPoints(i) } });
    return QJsonObject {
        { u"text"_s, fromCp1251(quest.Text()) },
        { u"answers"_s, answers },
        { u"chosen"_s, quest.Chosen() },
        { u"spareIndex"_s, quest.SpareIndex() },
        { u"picture"_s, pictureToJson(quest.Picture()) },
    };
}

// Several fields may be read before their results are checked; the first problem is the one told.
void report(QString &error, const QString &message)
{
    if (error.isEmpty())
        error = message;
}

// Reads the fields of one JSON object, remembering where it is so that a message can name the field.
class FieldReader
{
public:
    FieldReader(const QJsonObject &object, const QString &path) : m_object(object), m_path(path) { }

    // The top object has an empty path, so its field is plain "testName"; deeper ones build up to
    // "questions[2].answers[0].points".
    QString fieldPath(const QString &key) const { return m_path.isEmpty() ? key : m_path + u'.' + key; }

    std::optional<QByteArray> text(const QString &key, QString &error) const
    {
        // A missing key reads as an empty text. An explicit null is not undefined, so it is
        // refused as a wrong type.
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            return QByteArray();
        if (!value.isString()) {
            report(error, fieldPath(key) + u": a text is expected"_s);
            return std::nullopt;
        }
        auto bytes = toCp1251(value.toString());
        if (!bytes)
            report(error,
                fieldPath(key) + u": \""_s + value.toString()
                    + u"\" has characters that code page 1251 cannot hold"_s);
        // After a failed conversion this is empty and tells the caller of the failure; an empty
        // text is a value and passes.
        return bytes;
    }

    // A whole number from `least` to `most`.
    std::optional<qint32> integer(
        const QString &key, qint32 defaultValue, qint32 least, qint32 most, QString &error) const
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            return defaultValue;
        const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!value.isDouble() || std::trunc(number) != number || number < least || number > most) {
            report(
                error, fieldPath(key) + u": a whole number from %1 to %2 is expected"_s.arg(least).arg(most));
            return std::nullopt;
        }
        // The range was checked first because converting a double that does not fit a qint32 is
        // undefined. 3.0 passes as 3, while 3.5 and 1e12 are refused.
        return qint32(number);
    }

    std::optional<QJsonArray> array(const QString &key, QString &error) const
    {
        // A missing list counts as an empty one, so a question may leave out its answers and a
        // test its questions.
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            return QJsonArray();
        if (!value.isArray()) {
            report(error, fieldPath(key) + u": a list is expected"_s);
            return std::nullopt;
        }
        return value.toArray();
    }

private:
    // Held by reference, so the object must outlive the reader. Callers keep it in a parameter or
    // a local; a temporary would dangle.
    const QJsonObject &m_object;
    QString m_path;
};

std::optional<QJsonObject> objectAt(
    const QJsonArray &array, qsizetype index, const QString &path, QString &error)
{
    if (!array.at(index).isObject()) {
        report(error, path + u": an object is expected"_s);
        return std::nullopt;
    }
    return array.at(index).toObject();
}

bool readPicture(const QJsonValue &value, const QString &path, TQuest &quest, QString &error)
{
    // No picture is not an error, and the question's picture is left as it was.
    if (value.isUndefined() || value.isNull())
        return true;
    const QString bmpPath = path + u".bmp"_s;
    if (!value.isObject() || !value.toObject().value(u"bmp"_s).isString()) {
        report(error, bmpPath + u": an image in base64 is expected"_s);
        return false;
    }
    // Without the abort option Qt skips characters outside the base64 alphabet and decodes the
    // rest, so damaged text would get past this step.
    const auto decoded = QByteArray::fromBase64Encoding(
        value.toObject().value(u"bmp"_s).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        report(error, bmpPath + u": not valid base64"_s);
        return false;
    }
    if (!quest.Picture().setImageData(*decoded)) {
        report(error, bmpPath + u": not an image that can be read"_s);
        return false;
    }
    return true;
}

bool readQuest(const QJsonObject &json, const QString &path, TQuest &quest, QString &error)
{
    const FieldReader fields(json, path);
    const auto text = fields.text(u"text"_s, error);
    const auto answers = fields.array(u"answers"_s, error);
    if (!text || !answers)
        return false;
    quest.SetText(*text);
    for (qsizetype i = 0; i < answers->size(); ++i) {
        const QString answerPath = fields.fieldPath(u"answers[%1]"_s.arg(i));
        const auto answer = objectAt(*answers, i, answerPath, error);
        if (!answer)
            return false;
        const FieldReader answerFields(*answer, answerPath);
        const auto answerText = answerFields.text(u"text"_s, error);
        const auto points = answerFields.integer(u"points"_s, 0, 0, MaxVariantPoints, error);
        if (!answerText || !points)
            return false;
        quest.AddAnswer(*answerText, *points);
    }
    // An index the question would quietly refuse is refused here; 0 is the spare index of a new
    // question, also of one without variants.
    const qint32 lastVariant = quest.AnswerCount() - 1;
    // The answers must be added before this, since their count sets the range. With four answers
    // `lastVariant` is 3 and both indexes may be -1 to 3. With none it is -1, so `chosen` may only
    // be -1 and `spareIndex` -1 or 0.
    const auto chosen = fields.integer(u"chosen"_s, -1, -1, lastVariant, error);
    const auto spareIndex = fields.integer(u"spareIndex"_s, 0, -1, std::max(lastVariant, 0), error);
    if (!chosen || !spareIndex)
        return false;
    quest.SetChosen(*chosen);
    quest.SetSpareIndex(*spareIndex);
    return readPicture(json.value(u"picture"_s), fields.fieldPath(u"picture"_s), quest, error);
}

} // namespace

QJsonObject testToJson(const TozmTest &test)
{
    QJsonArray quests;
    for (int i = 0; i < test.QuestCount(); ++i)
        quests.append(questToJson(test.GetQuest(i)));
    // Taken once, so that the score, the coefficient and the grade below rest on the same two
    // numbers.
    const qint32 score = test.Score();
    const qint32 maxScore = test.MaxScore();
    const QJsonObject totals {
        { u"questions"_s, test.QuestCount() },
        { u"answered"_s, test.AnsweredCount() },
        { u"correct"_s, test.CorrectCount() },
        { u"score"_s, score },
        { u"maxScore"_s, maxScore },
        { u"coefficient"_s, coefficientNumber(score, maxScore) },
        { u"grade"_s, FivePointGrade(score, maxScore) },
    };
    return QJsonObject {
        { u"testName"_s, fromCp1251(test.TestName()) },
        { u"studName"_s, fromCp1251(test.StudName()) },
        { u"questions"_s, quests },
        { u"totals"_s, totals },
    };
}

std::optional<QString> testFromJson(const QJsonObject &json, TozmTest &test)
{
    QString error;
    const FieldReader fields(json, QString());
    const auto testName = fields.text(u"testName"_s, error);
    const auto studName = fields.text(u"studName"_s, error);
    const auto quests = fields.array(u"questions"_s, error);
    // All three fields are read before this check. Every reader that fails has put a message into
    // `error`, so what is returned here is not empty; success is told by nullopt.
    if (!testName || !studName || !quests)
        return error;
    test.setTestName(*testName);
    test.setStudName(*studName);
    for (qsizetype i = 0; i < quests->size(); ++i) {
        const QString path = u"questions[%1]"_s.arg(i);
        const auto quest = objectAt(*quests, i, path, error);
        // The question is added before its fields are read, so a refusal leaves `test` partly
        // filled and the caller must drop it. An element that is not an object stops the condition
        // early and adds no question.
        if (!quest || !readQuest(*quest, path, test.GetQuest(test.AddQuest()), error))
            return error;
    }
    return std::nullopt;
}
