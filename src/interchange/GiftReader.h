#pragma once

#include "BankReport.h"
#include "DraftQuest.h"

#include <QString>

// The questions of a GIFT text: multiple choice (= right, ~ wrong, %N% weights) and true/false
// go to `take`; the other kinds, malformed questions and dropped feedback go to the report.
// A comment line "// баллы: N" just before a question gives that question's points.
void readGift(const QString &text, BankReport &report, const DraftSink &take);
