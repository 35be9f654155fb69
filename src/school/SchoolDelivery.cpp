/*
 * Turns a stored result file into the record that is sent to the school server. The file is read
 * into memory once, and the parsing, the key and the stored bytes all use that one copy. Two
 * digests are made: one over file name, time and bytes, which identifies the delivery, and one
 * over the test's content, which tells tests of one name apart. A failure on the way gives no
 * record and puts the reason in the caller's `error`.
 */
#include "SchoolDelivery.h"

#include "Cp1251.h"
#include "Grading.h"
#include "TestLayout.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The length in front keeps joined parts apart: "ab" and "c" give "2:ab1:c", while "a" and "bc"
// give "1:a2:bc".
QByteArray sizedPart(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size()) + ':' + bytes;
}

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

// Shuffling reorders the questions and their variants, so each level is digested in sorted order.
QString testDigest(const TozmTest &test)
{
    QList<QByteArray> questions;
    for (int index = 0; index < test.QuestCount(); ++index) {
        const TQuest &quest = test.GetQuest(index);
        QList<QByteArray> variants;
        // The points need no length, being the last part. Each variant becomes a digest of 32
        // bytes, so the sorted digests can be joined below without separators.
        for (int variant = 0; variant < quest.AnswerCount(); ++variant)
            variants.append(
                digestOf(sizedPart(quest.GetAnswer(variant)) + QByteArray::number(quest.GetPoints(variant))));
        std::sort(variants.begin(), variants.end());
        questions.append(
            digestOf(sizedPart(quest.Text()) + sizedPart(quest.Picture().bmpData()) + variants.join()));
    }
    std::sort(questions.begin(), questions.end());
    return QString::fromLatin1(digestOf(sizedPart(test.TestName()) + questions.join()).toHex());
}

} // namespace

std::optional<SchoolDelivery> deliveryOfResultFile(
    const QString &path, std::optional<bool> late, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"Не могу открыть файл «%1»: %2"_s.arg(path, file.errorString()));
    SchoolDelivery delivery;
    delivery.resultFile = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(u"Не могу прочитать файл «%1»: %2"_s.arg(path, file.errorString()));
    const QFileInfo info(file);
    // The time goes into the key, so the same bytes under another name or modification time make
    // another delivery.
    delivery.storedAt = info.lastModified().toUTC();

    TozmTest result;
    // The buffer reads the bytes already held in the delivery; opened read-only, it leaves them as
    // they go to the server.
    QBuffer bytes(&delivery.resultFile);
    bytes.open(QIODevice::ReadOnly);
    if (const TResultCode code = readTest(result, bytes, StringForm::Scrambled); code != rcOk)
        return fail(u"«%1»: %2"_s.arg(path, ResultMessages[code].toString()));
    // A plain test file parses without an error too; only the empty student name gives it away.
    if (result.StudName().isEmpty())
        return fail(u"«%1»: это файл теста, а не результат: в нём нет имени тестируемого"_s.arg(path));

    delivery.fileName = info.fileName();
    delivery.key = QString::fromLatin1(digestOf(sizedPart(delivery.fileName.toUtf8())
        + QByteArray::number(delivery.storedAt.toMSecsSinceEpoch()) + ':' + delivery.resultFile)
                                           .toHex());
    delivery.student = fromCp1251(result.StudName());
    delivery.test = fromCp1251(result.TestName());
    delivery.testDigest = testDigest(result);
    delivery.computer = thisComputer();
    const ScoreTotals totals = result.totals();
    delivery.questions = totals.questions;
    delivery.correct = totals.correct;
    delivery.score = totals.score;
    delivery.maxScore = totals.maxScore;
    delivery.grade = FivePointGrade(totals.score, totals.maxScore);
    delivery.late = late;
    return delivery;
}

QString thisComputer()
{
    return QSysInfo::machineHostName();
}
