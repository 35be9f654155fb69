#pragma once

#include "BankReport.h"
#include "DraftQuest.h"

#include <QString>

class TozmTest;

// Question banks kept in a spreadsheet: one row per question, its text, then a variant and its
// points for each variant. Fields are separated by ";" or "," (whichever the first row uses more),
// may be quoted, and the first row may be a header (its first points field is not a number).

void readCsvBank(const QString &text, BankReport &report, const DraftSink &take);

// The test as such rows, ";"-separated under a header row, as a Russian spreadsheet opens them.
// A text that a spreadsheet would run as a formula is written as text (an apostrophe before it),
// which readCsvBank takes off again. Pictures, which the format has no place for, are noted.
QString csvBankText(const TozmTest &test, BankReport &report);
