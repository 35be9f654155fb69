#pragma once

#include "BankReport.h"

#include <QString>

class TozmTest;

// The test as GIFT: a multiple-choice question for each question, a variant worth the question's
// best points marked right (=), one worth nothing wrong (~), any other weighted (~%N%). A question
// whose best is not 1 point is preceded by the comment "// баллы: N", which readGift takes back.
// A question with a blank variant is not written (skipped in the report); a lost picture is noted.
QString giftText(const TozmTest &test, BankReport &report);
