/*
 * Keeps a record for each network with wrong codes, which sets its wait, beside one count over all
 * of them; a right code deletes only the network's record.
 */
#include "JoinGuard.h"

#include "PeerNetwork.h"

#include <QtGlobal>

int JoinGuard::secondsToWait(const QHostAddress &address) const
{
    const auto found = m_records.constFind(peerNetwork(address));
    if (found == m_records.cend())
        return 0;
    const auto left = found->waitUntil - m_clock();
    if (left <= Moment::duration::zero())
        return 0;
    // Rounded up, so that a remaining fraction of a second is not reported as 0.
    return int(std::chrono::ceil<std::chrono::seconds>(left).count());
}

void JoinGuard::wrongCode(const QHostAddress &address)
{
    ++m_wrongCodes;
    const QHostAddress network = peerNetwork(address);
    if (!m_records.contains(network))
        forgetIdle();
    Record &record = m_records[network];
    ++record.wrongInRow;
    record.lastWrong = m_clock();
    if (record.wrongInRow < FreeAttempts)
        return;
    // The third wrong code in a row gives 2 seconds, the fourth 4, the seventh 32 and the eighth
    // 60 instead of 64. The bound of 10 keeps the shift from overflowing.
    const int doublings = qMin(record.wrongInRow - FreeAttempts, 10);
    const int seconds = qMin(FirstWaitSeconds << doublings, LongestWaitSeconds);
    record.waitUntil = record.lastWrong + std::chrono::seconds(seconds);
}

void JoinGuard::rightCode(const QHostAddress &address)
{
    m_records.remove(peerNetwork(address));
}

void JoinGuard::forgetIdle()
{
    const Moment now = m_clock();
    m_records.removeIf([now](const auto &record) { return now - record.value().lastWrong >= Memory; });
}
