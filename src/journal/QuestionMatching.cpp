#include "QuestionMatching.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// The parts of a question's content that pairing compares, each as bytes that equal parts share.
enum Part : unsigned { Text = 1, Variants = 2, Picture = 4, Points = 8 };

// Finer levels first: everything, then all but the points, then two parts, then one.
constexpr unsigned Levels[] = {
    Text | Variants | Picture | Points,
    Text | Variants | Picture,
    Text | Variants,
    Text | Picture,
    Variants | Picture,
    Text,
    Variants,
};

// Within a group of equal keys, candidates are weighed pair by pair only up to this many pairs; a
// larger group pairs in order, so a pathological file cannot take quadratic time.
constexpr qsizetype WeighedPairs = qsizetype(64) * 64;

struct Content
{
    QByteArray text;
    QByteArray variants; // the variant texts in sorted order
    QByteArray picture;
    QByteArray points; // each variant text with its points, in sorted order
    QList<QByteArray> sortedVariants;
};

// Keys are parts written one after another, each after its size, so that parts never run together.
// Written straight into one array: keys are made for every question of every result read.
void appendNumber(QByteArray &key, qint64 number)
{
    key.append(reinterpret_cast<const char *>(&number), sizeof number);
}

void appendPart(QByteArray &key, const QByteArray &part)
{
    appendNumber(key, part.size());
    key.append(part);
}

QByteArray pointedVariant(const QByteArray &text, qint32 points)
{
    QByteArray key;
    key.reserve(text.size() + 2 * qsizetype(sizeof(qint64)));
    appendPart(key, text);
    appendNumber(key, points);
    return key;
}

Content contentOf(const RecordedQuestion &question)
{
    Content content;
    content.text = question.text;
    content.picture = question.picture;
    content.sortedVariants = question.answers;
    std::sort(content.sortedVariants.begin(), content.sortedVariants.end());
    QList<std::pair<QByteArray, qint32>> pointed;
    pointed.reserve(question.answers.size());
    for (qsizetype index = 0; index < question.answers.size(); ++index)
        pointed.append({ question.answers.at(index), question.points.value(index) });
    std::sort(pointed.begin(), pointed.end());
    for (const QByteArray &variant : std::as_const(content.sortedVariants))
        appendPart(content.variants, variant);
    for (const auto &[variant, points] : std::as_const(pointed)) {
        appendPart(content.points, variant);
        appendNumber(content.points, points);
    }
    return content;
}

QByteArray keyOf(const Content &content, unsigned parts)
{
    QByteArray key;
    const std::pair<Part, const QByteArray *> all[] = { { Text, &content.text },
        { Variants, &content.variants }, { Picture, &content.picture }, { Points, &content.points } };
    qsizetype size = 0;
    for (const auto &[part, bytes] : all)
        size += (parts & part) != 0 ? bytes->size() + qsizetype(sizeof(qint64)) : 0;
    key.reserve(size);
    for (const auto &[part, bytes] : all) {
        if ((parts & part) != 0)
            appendPart(key, *bytes);
    }
    return key;
}

// How much of their content two questions of one group share: the variant texts they have in
// common. Their texts and pictures need no weighing: a pair equal in them and in the group's key
// has been paired by a finer level already.
qsizetype likeness(const Content &ours, const Content &theirs)
{
    qsizetype shared = 0;
    auto mine = ours.sortedVariants.cbegin();
    auto other = theirs.sortedVariants.cbegin();
    while (mine != ours.sortedVariants.cend() && other != theirs.sortedVariants.cend()) {
        if (*mine < *other) {
            ++mine;
        } else if (*other < *mine) {
            ++other;
        } else {
            ++shared;
            ++mine;
            ++other;
        }
    }
    return shared;
}

using Pairs = QList<std::pair<int, int>>;

Pairs pairedInOrder(const QList<int> &ours, const QList<int> &theirs)
{
    Pairs pairs;
    for (qsizetype index = 0; index < std::min(ours.size(), theirs.size()); ++index)
        pairs.append({ ours.at(index), theirs.at(index) });
    return pairs;
}

// Pairs a group of questions whose keys are equal: the likest first, in order among equals.
Pairs pairGroup(const QList<int> &ours, const QList<int> &theirs, const QList<Content> &ourContent,
    const QList<Content> &theirContent)
{
    // One against several is weighed too: the one left of two askings pairs with the likest.
    if (ours.size() * theirs.size() == 1 || ours.size() * theirs.size() > WeighedPairs)
        return pairedInOrder(ours, theirs);
    struct Candidate
    {
        qsizetype likeness;
        int our;
        int their;
    };
    QList<Candidate> candidates;
    candidates.reserve(ours.size() * theirs.size());
    for (const int our : ours) {
        for (const int their : theirs)
            candidates.append({ likeness(ourContent.at(our), theirContent.at(their)), our, their });
    }
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.likeness > b.likeness; });
    Pairs pairs;
    QSet<int> ourTaken;
    QSet<int> theirTaken;
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (ourTaken.contains(candidate.our) || theirTaken.contains(candidate.their))
            continue;
        ourTaken.insert(candidate.our);
        theirTaken.insert(candidate.their);
        pairs.append({ candidate.our, candidate.their });
    }
    return pairs;
}

// Pairs the items of two lists level by level, at each level the items still free whose keys at
// that level are equal.
void pairByLevels(QList<std::optional<int>> &theirOfOurs, QList<std::optional<int>> &ourOfTheirs,
    qsizetype levelCount, const std::function<QByteArray(bool ours, int index, qsizetype level)> &keyAt,
    const std::function<Pairs(const QList<int> &, const QList<int> &)> &pairEqual)
{
    for (qsizetype level = 0; level < levelCount; ++level) {
        QHash<QByteArray, QList<int>> freeTheirs;
        for (int index = 0; index < ourOfTheirs.size(); ++index) {
            if (!ourOfTheirs.at(index))
                freeTheirs[keyAt(false, index, level)].append(index);
        }
        if (freeTheirs.isEmpty())
            return;
        QHash<QByteArray, QList<int>> groups;
        QList<QByteArray> groupOrder;
        for (int index = 0; index < theirOfOurs.size(); ++index) {
            if (theirOfOurs.at(index))
                continue;
            const QByteArray key = keyAt(true, index, level);
            if (!freeTheirs.contains(key))
                continue;
            QList<int> &group = groups[key];
            if (group.isEmpty())
                groupOrder.append(key);
            group.append(index);
        }
        for (const QByteArray &key : std::as_const(groupOrder)) {
            for (const auto &[our, their] : pairEqual(groups.value(key), freeTheirs.value(key))) {
                theirOfOurs[our] = their;
                ourOfTheirs[their] = our;
            }
        }
    }
}

} // namespace

QuestionPairing pairQuestions(const QList<RecordedQuestion> &result, const QList<RecordedQuestion> &test)
{
    QList<Content> ours;
    ours.reserve(result.size());
    for (const RecordedQuestion &question : result)
        ours.append(contentOf(question));
    QList<Content> theirs;
    theirs.reserve(test.size());
    for (const RecordedQuestion &question : test)
        theirs.append(contentOf(question));

    QuestionPairing pairing;
    pairing.testOfResult.resize(result.size());
    pairing.resultOfTest.resize(test.size());
    pairByLevels(
        pairing.testOfResult, pairing.resultOfTest, std::size(Levels),
        [&](bool our, int index, qsizetype level) {
            return keyOf(our ? ours.at(index) : theirs.at(index), Levels[level]);
        },
        [&](const QList<int> &ourGroup, const QList<int> &theirGroup) {
            return pairGroup(ourGroup, theirGroup, ours, theirs);
        });
    return pairing;
}

QList<std::optional<int>> pairVariants(const RecordedQuestion &ours, const RecordedQuestion &theirs)
{
    QList<std::optional<int>> theirOfOurs(ours.answers.size());
    QList<std::optional<int>> ourOfTheirs(theirs.answers.size());
    // First the text with its points, then the text alone.
    const auto keyAt = [&](bool our, int index, qsizetype level) {
        const RecordedQuestion &question = our ? ours : theirs;
        return level == 0 ? pointedVariant(question.answers.at(index), question.points.value(index))
                          : question.answers.at(index);
    };
    pairByLevels(theirOfOurs, ourOfTheirs, 2, keyAt, pairedInOrder);
    return theirOfOurs;
}
