#pragma once

#include "JournalTables.h"

#include <QByteArray>
#include <QString>

// CSV as a Russian spreadsheet opens it without asking: UTF-8 with a byte order mark, ";" between
// fields, a field holding ";", a quote or a line break quoted, one that would be a formula shown as
// text (csvField).
QByteArray csvOf(const TableText &table);

// The statistics of one test: its name, the summary lines, then the per-question table.
QByteArray statisticsCsvOf(
    const QString &testName, const TestStatistics &statistics, const QLocale &locale = QLocale());
