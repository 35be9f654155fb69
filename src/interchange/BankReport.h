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

// Notes of one text, told once with the number of questions they concern and where the first is.
struct NoteGroup
{
    QString text;
    QString firstPlace;
    int count = 0;
};

struct BankReport
{
    QList<BankEntry> skipped;
    QList<BankEntry> notes;
    QString refusal;
    int taken = 0;
    // The categories the taken questions stand in, each once, in the order met.
    QStringList categories;

    bool refused() const { return !refusal.isEmpty(); }
    void skip(const QString &place, const QString &reason) { skipped.append({ place, reason }); }
    void note(const QString &place, const QString &text) { notes.append({ place, text }); }

    // The notes with the same text as one group each, in the order their first was made.
    QList<NoteGroup> noteGroups() const;
    // The report as lines for a person: the refusal, or the count taken, then the entries.
    QStringList lines() const;
    // Every skipped question and every group of notes, a line each.
    QStringList entryLines() const;
};

// "строка N", the place of a question that begins on line N of a text source.
QString linePlace(int line);
// "вопрос N", the place of the N-th question of a test or of a bank counted by questions.
QString questionPlace(int number);
// The place of what concerns the whole source.
QString filePlace();
// Where a group's notes stand: its one place, or where the first of them does.
QString groupPlace(const NoteGroup &group);
// A group's text for a person: the note itself, or with the number of questions it concerns
// ("… в 10 000 вопросах").
QString groupText(const NoteGroup &group);
