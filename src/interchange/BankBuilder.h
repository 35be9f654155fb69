#pragma once

#include "BankReport.h"
#include "DraftQuest.h"
#include "Limits.h"

#include <QtGlobal>

#include <limits>
#include <optional>
#include <vector>

class TozmTest;

struct ImportOptions
{
    // The points of a right variant. Without it, a question takes the points its source gives it,
    // or 1 when the source gives none.
    std::optional<int> points;
    // What the test file holds: counts of 16 bits, texts with a signed 32-bit length.
    int maxQuestions = MaxQuestions;
    int maxVariants = MaxVariants;
    qsizetype maxTextBytes = std::numeric_limits<qint32>::max();
};

// Appends questions made of drafts to `test`: a right variant gets the points, a weighted one its
// share rounded to a whole number, a negative share 0 with a note. A question whose texts code page
// 1251 cannot hold, or that is beyond what the file holds, is skipped with the reason; a question
// worth nothing is taken with a note. More questions than the file holds refuse the whole import:
// finish() then takes back every question appended.
class BankBuilder
{
public:
    BankBuilder(const ImportOptions &options, TozmTest &test, BankReport &report);

    void take(const DraftQuest &draft);
    void finish();

private:
    const ImportOptions &m_options;
    TozmTest &m_test;
    BankReport &m_report;
    int m_before;
};

// The same for drafts read before.
void appendDrafts(
    const std::vector<DraftQuest> &drafts, const ImportOptions &options, TozmTest &test, BankReport &report);
