#pragma once

#include "SteadyClock.h"

#include <QHash>
#include <QHostAddress>

// Slows down guessing of the join code: after a few wrong codes in a row from one address, that
// address must wait before its next attempt, twice as long after each further wrong code.
class JoinGuard
{
public:
    static constexpr int FreeAttempts = 3;
    static constexpr int FirstWaitSeconds = 2;
    static constexpr int LongestWaitSeconds = 60;

    explicit JoinGuard(Clock clock) : m_clock(std::move(clock)) { }

    // How many seconds the address must still wait; 0 when it may try now.
    int secondsToWait(const QHostAddress &address) const;
    void wrongCode(const QHostAddress &address);
    void rightCode(const QHostAddress &address);

private:
    struct Record
    {
        int wrongInRow = 0;
        Moment waitUntil {};
    };
    // Far more addresses than a room has; when reached, every record is dropped at once.
    static constexpr int MaxAddresses = 4096;

    Clock m_clock;
    QHash<QHostAddress, Record> m_records;
};
