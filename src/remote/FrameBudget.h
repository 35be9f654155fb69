#pragma once

#include <QObject>
#include <QtGlobal>

// The memory that the frames still coming in on all connections of one server may claim together.
// A connection takes the whole length of a frame before reading its body and gives it back once the
// body is complete, so the frames that were let in can always complete; a frame that does not fit
// waits, unread, until some memory is given back.
class FrameBudget : public QObject
{
    Q_OBJECT

public:
    explicit FrameBudget(qint64 limit, QObject *parent = nullptr) : QObject(parent), m_limit(limit) { }

    qint64 limit() const { return m_limit; }
    // Never below the longest frame a connection may receive, or that frame could never come in.
    void setLimit(qint64 limit);
    qint64 taken() const { return m_taken; }

    bool take(qint64 bytes);
    void giveBack(qint64 bytes);

Q_SIGNALS:
    // Memory was given back or the limit raised: frames that waited may fit now.
    void freed();

private:
    qint64 m_limit;
    qint64 m_taken = 0;
};
