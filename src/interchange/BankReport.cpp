/*
 * Words a report in Russian for a person, folding notes of equal text into one line with their
 * number. lines() begins with the refusal or the counts and adds entryLines(), which groups the
 * notes anew at each call.
 */
#include "BankReport.h"

#include <QHash>
#include <QLocale>

#include <charconv>

using namespace Qt::StringLiterals;

QList<NoteGroup> BankReport::noteGroups() const
{
    QList<NoteGroup> groups;
    // Holds positions in the list and not pointers, since appending may move the groups.
    QHash<QString, qsizetype> groupOf;
    for (const BankEntry &entry : notes) {
        // Texts must be equal to the letter: notes that differ in a number inside them stay
        // separate groups.
        const auto found = groupOf.constFind(entry.text);
        if (found != groupOf.cend()) {
            ++groups[*found].count;
            continue;
        }
        groupOf.insert(entry.text, groups.size());
        groups.append({ entry.text, entry.place, 1 });
    }
    return groups;
}

QString groupPlace(const NoteGroup &group)
{
    return group.count == 1 ? group.firstPlace : u"первый: "_s + group.firstPlace;
}

QString groupText(const NoteGroup &group)
{
    if (group.count == 1)
        return group.text;
    // "в 1 вопросе", "в 21 вопросе", but "в 11 вопросах", "в 5 вопросах".
    const bool singular = group.count % 10 == 1 && group.count % 100 != 11;
    // Both texts go in with one call, so a "%2" inside a note is left as it stands. 21 and 101
    // take the singular, 111 the plural.
    return u"%1 в %2 %3"_s.arg(
        group.text, QLocale(QLocale::Russian).toString(group.count), singular ? u"вопросе"_s : u"вопросах"_s);
}

QStringList BankReport::lines() const
{
    QStringList result;
    if (refused())
        result.append(u"Импорт невозможен: "_s + refusal);
    else
        result.append(u"Взято вопросов: %1, пропущено: %2"_s.arg(taken).arg(skipped.size()));
    return result + entryLines();
}

QStringList BankReport::entryLines() const
{
    QStringList result;
    // Skipped questions are listed one by one, even when they share a reason.
    for (const BankEntry &entry : skipped)
        result.append(u"Пропущен вопрос (%1): %2"_s.arg(entry.place, entry.text));
    for (const NoteGroup &group : noteGroups())
        result.append(u"Замечание (%1): %2"_s.arg(groupPlace(group), groupText(group)));
    return result;
}

QString linePlace(int line)
{
    // Made for every question read: the digits are written without a locale.
    char digits[12];
    // The longest int, with its sign, has 11 characters, so the buffer suffices. No terminator is
    // written, hence the view up to written.ptr.
    const auto written = std::to_chars(digits, digits + sizeof digits, line);
    QString place = u"строка "_s;
    place.append(QLatin1StringView(digits, written.ptr));
    return place;
}

QString questionPlace(int number)
{
    return u"вопрос %1"_s.arg(number);
}

QString filePlace()
{
    return u"весь файл"_s;
}
