#pragma once

#include "BankReport.h"
#include "DraftQuest.h"

#include <QString>

// The questions of an Aiken text: the question's lines, the variants "A) …" or "A. …", then
// "ANSWER: X"; a blank line between questions. A question without variants, without its answer
// line or whose answer names no variant is reported with its line.
void readAiken(const QString &text, BankReport &report, const DraftSink &take);
