#pragma once

#include "BankReport.h"
#include "DraftQuest.h"

#include <QString>

// The questions of a plain document as teachers type it: a numbered question ("1." or "1)"), its
// variants on the lines after ("а)", "a)", "-" or "*" before each), the right ones marked with "*"
// or "+" at the start. Other lines continue the question, or the variant above them.
void readPlainText(const QString &text, BankReport &report, const DraftSink &take);
