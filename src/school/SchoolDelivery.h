#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One stored result as the school server keeps it: who answered which test where and when, the
// figures, and the result file itself.
struct SchoolDelivery
{
    // The same result file always gives the same key, so a delivery sent twice is kept once.
    QString key;
    QString student;
    QString test;
    // Tells apart two tests of one name: the questions, variants, points and pictures, whatever
    // their order in a shuffled result.
    QString testDigest;
    QString computer; // the computer that stored the result
    QDateTime storedAt; // when the result file was written, UTC
    qint32 questions = 0;
    qint32 correct = 0;
    qint32 score = 0;
    qint32 maxScore = 0;
    int grade = 0;
    // Whether the result came after its time limit; unknown for files sent afterwards.
    std::optional<bool> late;
    QString fileName; // the result file's name, without its folder
    QByteArray resultFile;
};

// The delivery of a stored result file, or nothing, with the reason in `error`, when the file
// cannot be read or is not a result.
std::optional<SchoolDelivery> deliveryOfResultFile(
    const QString &path, std::optional<bool> late, QString *error = nullptr);

// This computer's name, as deliveries carry it.
QString thisComputer();
