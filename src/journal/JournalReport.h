#pragma once

#include "JournalTables.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QPagedPaintDevice;

// The printed journal: a title, the date, the table, then on a page of its own the statistics of
// one test (summary, grade histogram, per-question table).
struct JournalReport
{
    QString title;
    QDateTime date;
    TableText table;
    QString statisticsTitle;
    std::optional<TestStatistics> statistics;
};

// Draws the report from the device's first page on, a PDF writer or a printer alike; gives the
// number of pages drawn. Columns left empty in every row are left out.
int paintJournalReport(QPagedPaintDevice &device, const JournalReport &report);
