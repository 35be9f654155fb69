#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What an import made of its source: the questions it could not take, each with where it stands in
// the source ("строка 12", "вопрос 3, строка 40") and why, and notes on what was taken otherwise
// than written (feedback dropped, a negative weight made 0). An import refused as a whole says why
// in `refusal` and takes nothing.
struct BankEntry
{
    QString place;
    QString text;
};

struct BankReport
{
    QList<BankEntry> skipped;
    QList<BankEntry> notes;
    QString refusal;
    int taken = 0;

    bool refused() const { return !refusal.isEmpty(); }
    void skip(const QString &place, const QString &reason) { skipped.append({ place, reason }); }
    void note(const QString &place, const QString &text) { notes.append({ place, text }); }

    // The report as lines for a person: the refusal, or the count taken, then every skipped
    // question and every note.
    QStringList lines() const;
};

// "строка N", the place of a question that begins on line N of a text source.
QString linePlace(int line);
