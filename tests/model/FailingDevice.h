#pragma once

#include <QBuffer>

// A memory device that takes the first `capacity` bytes written to it and fails every write
// after them, as a full disk does.
class FailingDevice : public QBuffer
{
public:
    explicit FailingDevice(qint64 capacity) : m_capacity(capacity) { }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 room = m_capacity - pos();
        if (room <= 0)
            return -1;
        return QBuffer::writeData(data, qMin(size, room));
    }

private:
    qint64 m_capacity;
};
