#include "JoinGuard.h"

#include <QtGlobal>

int JoinGuard::secondsToWait(const QHostAddress &address) const
{
    const auto found = m_records.constFind(address);
    if (found == m_records.cend())
        return 0;
    const auto left = found->waitUntil - m_clock();
    if (left <= Moment::duration::zero())
        return 0;
    return int(std::chrono::ceil<std::chrono::seconds>(left).count());
}

void JoinGuard::wrongCode(const QHostAddress &address)
{
    if (m_records.size() >= MaxAddresses && !m_records.contains(address))
        m_records.clear();
    Record &record = m_records[address];
    ++record.wrongInRow;
    if (record.wrongInRow < FreeAttempts)
        return;
    const int doublings = qMin(record.wrongInRow - FreeAttempts, 10);
    const int seconds = qMin(FirstWaitSeconds << doublings, LongestWaitSeconds);
    record.waitUntil = m_clock() + std::chrono::seconds(seconds);
}

void JoinGuard::rightCode(const QHostAddress &address)
{
    m_records.remove(address);
}
