/*
 * Counts claimed bytes against a limit; a refused take() changes nothing, and freed() is the cue
 * to try again.
 */
#include "FrameBudget.h"

void FrameBudget::setLimit(qint64 limit)
{
    const bool raised = limit > m_limit;
    m_limit = limit;
    if (raised)
        Q_EMIT freed();
}

bool FrameBudget::take(qint64 bytes)
{
    if (m_taken + bytes > m_limit)
        return false;
    m_taken += bytes;
    return true;
}

void FrameBudget::giveBack(qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_taken -= bytes;
    Q_EMIT freed();
}
