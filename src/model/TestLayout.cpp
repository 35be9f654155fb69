#include "TestLayout.h"

#include "Limits.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

// The key byte of position p is the low byte of ScrambleMultiplier * p + ScrambleAddend.
constexpr quint32 ScrambleMultiplier = 167;
constexpr quint32 ScrambleAddend = 89;

class LayoutWriter
{
public:
    LayoutWriter(QIODevice &device, StringForm form) : m_device(device), m_form(form) { }

    bool ok() const { return m_ok; }

    void writeString(QByteArrayView bytes)
    {
        writeInteger(qint32(bytes.size()));
        if (m_form == StringForm::Plain) {
            writeBytes(bytes.data(), bytes.size());
            return;
        }
        m_scratch.resize(bytes.size());
        std::copy(bytes.begin(), bytes.end(), m_scratch.begin());
        scrambleString(m_scratch.data(), m_scratch.size());
        writeBytes(m_scratch.constData(), m_scratch.size());
    }

    // Counts, points and indices keep their low 16 bits.
    void writeWord(qint64 value) { writeInteger(quint16(value)); }

    void writeBytes(const char *data, qint64 size)
    {
        // A file takes part of a block when the disk fills up; asked for the rest, it reports why.
        while (m_ok && size > 0) {
            const qint64 written = m_device.write(data, size);
            m_ok = written > 0;
            data += qMax(written, qint64(0));
            size -= qMax(written, qint64(0));
        }
    }

private:
    template<typename T> void writeInteger(T value)
    {
        const T stored = qToLittleEndian(value);
        writeBytes(reinterpret_cast<const char *>(&stored), sizeof stored);
    }

    QIODevice &m_device;
    StringForm m_form;
    QByteArray m_scratch;
    bool m_ok = true;
};

class LayoutReader
{
public:
    // The device must be a random-access one, whose size says how many bytes are left.
    LayoutReader(QIODevice &device, StringForm form) : m_device(device), m_form(form), m_size(device.size())
    {
    }

    // A length is checked against the bytes left before anything is allocated for it.
    std::optional<QByteArray> readString()
    {
        const auto length = readInteger<qint32>();
        if (!length)
            return std::nullopt;
        if (*length < 0) {
            if (m_form == StringForm::Plain)
                return QByteArray();
            return std::nullopt;
        }
        if (*length > bytesLeft())
            return std::nullopt;
        QByteArray bytes(*length, Qt::Uninitialized);
        if (m_device.read(bytes.data(), *length) != *length)
            return std::nullopt;
        if (m_form == StringForm::Scrambled)
            scrambleString(bytes.data(), bytes.size());
        return bytes;
    }

    std::optional<quint16> readWord() { return readInteger<quint16>(); }

    std::optional<BmpPicture> readPicture() { return BmpPicture::read(m_device); }

private:
    // A file's size is asked for once: asking again for every string costs a system call each.
    qint64 bytesLeft() const { return m_size - m_device.pos(); }

    template<typename T> std::optional<T> readInteger()
    {
        T stored;
        if (m_device.read(reinterpret_cast<char *>(&stored), sizeof stored) != sizeof stored)
            return std::nullopt;
        return qFromLittleEndian(stored);
    }

    QIODevice &m_device;
    StringForm m_form;
    qint64 m_size;
};

bool fitsLayout(const TozmTest &test)
{
    if (test.QuestCount() > MaxQuestions)
        return false;
    for (int i = 0; i < test.QuestCount(); ++i) {
        if (test.GetQuest(i).AnswerCount() > MaxVariants)
            return false;
    }
    return true;
}

void writeQuest(LayoutWriter &writer, const TQuest &quest)
{
    writer.writeString(quest.Text());
    writer.writeWord(quest.AnswerCount());
    for (int i = 0; i < quest.AnswerCount(); ++i)
        writer.writeString(quest.GetAnswer(i));
    for (int i = 0; i < quest.AnswerCount(); ++i)
        writer.writeWord(quest.GetPoints(i));
    writer.writeWord(quest.Chosen());
    writer.writeWord(quest.SpareIndex());
    const BmpPicture &picture = quest.Picture();
    writer.writeWord(picture.isEmpty() ? 0 : 1);
    writer.writeBytes(picture.bmpData().constData(), picture.bmpData().size());
}

// Each field goes into the question as soon as it has been read, so a failure keeps it.
bool readQuest(LayoutReader &reader, TQuest &quest)
{
    const auto text = reader.readString();
    if (!text)
        return false;
    quest.SetText(*text);
    const auto answerCount = reader.readWord();
    if (!answerCount)
        return false;
    for (int i = 0; i < *answerCount; ++i) {
        const auto answer = reader.readString();
        if (!answer)
            return false;
        quest.AddAnswer(*answer, 0);
    }
    for (int i = 0; i < *answerCount; ++i) {
        const auto points = reader.readWord();
        if (!points)
            return false;
        quest.SetPoints(i, *points);
    }
    const auto chosen = reader.readWord();
    if (!chosen)
        return false;
    quest.SetChosen(*chosen);
    const auto spareIndex = reader.readWord();
    if (!spareIndex)
        return false;
    quest.SetSpareIndex(*spareIndex);
    const auto pictureFlag = reader.readWord();
    if (!pictureFlag)
        return false;
    if (*pictureFlag != 0) {
        auto picture = reader.readPicture();
        if (!picture)
            return false;
        quest.Picture() = std::move(*picture);
    }
    return true;
}

} // namespace

void scrambleString(char *bytes, qsizetype size)
{
    for (qsizetype position = 0; position < size; ++position)
        bytes[position]
            = char(quint8(bytes[position]) ^ quint8(ScrambleMultiplier * quint32(position) + ScrambleAddend));
}

bool writeTest(const TozmTest &test, QIODevice &device, StringForm form)
{
    if (!fitsLayout(test))
        return false;
    LayoutWriter writer(device, form);
    writer.writeString(FileSignature);
    writer.writeString(test.TestName());
    writer.writeString(test.StudName());
    writer.writeWord(test.QuestCount());
    for (int i = 0; i < test.QuestCount() && writer.ok(); ++i)
        writeQuest(writer, test.GetQuest(i));
    return writer.ok();
}

void writeTestToBuffer(const TozmTest &test, QBuffer &buffer)
{
    [[maybe_unused]] const bool written = writeTest(test, buffer, StringForm::Plain);
    Q_ASSERT(written);
}

TResultCode readTest(TozmTest &test, QIODevice &device, StringForm form)
{
    // A pipe or a socket cannot say how many bytes are left, so a length could not be told from
    // data still on its way: what it holds is taken in first and read from memory.
    if (device.isSequential()) {
        QBuffer buffer;
        buffer.setData(device.readAll());
        buffer.open(QIODevice::ReadOnly);
        return readTest(test, buffer, form);
    }
    LayoutReader reader(device, form);
    const auto signature = reader.readString();
    if (!signature || *signature != FileSignature)
        return rcBadFormat;
    const auto testName = reader.readString();
    if (!testName)
        return rcLoadError;
    test.setTestName(*testName);
    const auto studName = reader.readString();
    if (!studName)
        return rcLoadError;
    test.setStudName(*studName);
    const auto questCount = reader.readWord();
    if (!questCount)
        return rcLoadError;
    for (int i = 0; i < *questCount; ++i) {
        if (!readQuest(reader, test.GetQuest(test.AddQuest())))
            return rcLoadError;
    }
    return rcOk;
}
