#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A question as a reader found it, before the points are worked out and the texts converted to
// the test's code page. Texts break lines with "\n".
struct DraftVariant
{
    QString text;
    // The variant's share of the question's points in percent (100: a right variant, may be
    // negative), or, when `points` is set, the points themselves as the source gives them.
    double percent = 0;
    std::optional<double> points;
};

struct DraftQuest
{
    QString place;
    QString text;
    QList<DraftVariant> variants;
    QByteArray picture; // an image file of any kind Qt reads; empty: none
    std::optional<double> grade; // the question's points as the source gives them
};

// Where a reader hands each question it could read, as soon as it has read it; false stops the
// reading there.
using DraftSink = std::function<bool(const DraftQuest &)>;
