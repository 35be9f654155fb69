#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstring>

// A read-only stream whose bytes arrive when the test says so, the way a socket's do.
class ArrivingBytes : public QIODevice
{
public:
    ArrivingBytes() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    void arrive(QByteArrayView bytes) { m_pending.append(bytes); }
    void failReads() { m_failing = true; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_failing)
            return -1;
        const qint64 count = qMin(maxSize, qint64(m_pending.size()));
        // A peek may ask for nothing, with no buffer to copy to.
        if (count > 0)
            std::memcpy(data, m_pending.constData(), size_t(count));
        m_pending.remove(0, count);
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_pending;
    bool m_failing = false;
};
