#pragma once

#include "JournalStatistics.h"

#include <QList>
#include <QLocale>
#include <QStringList>

#include <utility>

class QAbstractItemModel;

// The texts of a table as shown, for export and print.
struct TableText
{
    QStringList header;
    QList<QStringList> rows;
};

// Every row of the model as displayed, in the model's order, with the given columns (every column
// when none are given).
TableText tableTextOf(const QAbstractItemModel &model, const QList<int> &columns = {});

// The per-question table of the statistics: number, question, answered, share right,
// the most common wrong answer and how many chose it.
TableText questionTableOf(const TestStatistics &statistics, const QLocale &locale = QLocale());

// What sums the statistics up, as pairs of a caption and a value: results, mean and median
// coefficient, results per grade.
QList<std::pair<QString, QString>> statisticsSummaryOf(
    const TestStatistics &statistics, const QLocale &locale = QLocale());
