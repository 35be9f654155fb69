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
// share rounded to a whole number, where the points of a right one are raised (with a note) so that
// no positive weight rounds to nothing unless the teacher set them; a negative share becomes 0 with
// a note, points that are not whole are multiplied until they are. A question whose texts code page
// 1251 cannot hold, with a variant without text, worth nothing, or beyond what the file holds, is
// skipped with the reason. More questions than the file holds refuse the whole import: finish()
// then takes back every question appended.
class BankBuilder
{
public:
    BankBuilder(const ImportOptions &options, TozmTest &test, BankReport &report);

    void take(const DraftQuest &draft);
    void finish();
    // Takes back every question appended, for an import refused otherwise.
    void discard();

private:
    const ImportOptions &m_options;
    TozmTest &m_test;
    BankReport &m_report;
    int m_before;
};

// The same for drafts read before.
void appendDrafts(
    const std::vector<DraftQuest> &drafts, const ImportOptions &options, TozmTest &test, BankReport &report);

// Appends copies of the questions of `from` to `to`, unless `to` would then hold more than
// `maxQuestions`: the refusal then says so and nothing is appended.
QString appendQuestions(const TozmTest &from, TozmTest &to, int maxQuestions);
