#pragma once

#include "SteadyClock.h"

#include <QHash>
#include <QHostAddress>

// Slows down guessing of the join code: after a few wrong codes in a row from one address (an
// IPv6 address by its /64), that address must wait before its next attempt, twice as long after
// each further wrong code; and a join code stands only so many wrong codes from all addresses
// together, after which it is taken from no one until a new code is made.
class JoinGuard
{
public:
    static constexpr int FreeAttempts = 3;
    static constexpr int FirstWaitSeconds = 2;
    static constexpr int LongestWaitSeconds = 60;
    // The few a room mistypes many times over; a guess from many addresses at once gets no
    // further than this in 10,000 codes before the teacher sees it.
    static constexpr int WrongCodesPerCode = 50;

    explicit JoinGuard(Clock clock) : m_clock(std::move(clock)) { }

    // How many seconds the address must still wait; 0 when it may try now.
    int secondsToWait(const QHostAddress &address) const;
    void wrongCode(const QHostAddress &address);
    void rightCode(const QHostAddress &address);

    // The wrong codes since the code was made, from every address.
    int wrongCodes() const { return m_wrongCodes; }
    bool codeWithdrawn() const { return m_wrongCodes >= WrongCodesPerCode; }
    // The code is a new one: the count over all addresses starts again, the waits of addresses go on.
    void newCode() { m_wrongCodes = 0; }

private:
    struct Record
    {
        int wrongInRow = 0;
        Moment waitUntil {};
        Moment lastWrong {};
    };
    // An address that has tried no code for this long, far beyond its longest wait, starts afresh.
    static constexpr std::chrono::seconds Memory { 10 * LongestWaitSeconds };

    void forgetIdle();

    Clock m_clock;
    QHash<QHostAddress, Record> m_records; // by peerNetwork()
    int m_wrongCodes = 0;
};
