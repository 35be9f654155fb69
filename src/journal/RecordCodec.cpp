/*
 * Packs a journal record into compact bytes and restores it. The layout has no field tags:
 * encodeRecord and decodeRecord must walk the same fields in the same order, so a change to one
 * needs the same change to the other and a new LayoutVersion. Reading errors are collected in the
 * Reader and judged once at the end, so a damaged record is dropped whole.
 */
#include "RecordCodec.h"

namespace {

// Changed whenever the layout below or the meaning of a part (such as the picture digest) changes,
// so that records of another layout are read again.
constexpr char LayoutVersion = 3;

// Numbers go as variable-length integers, seven bits a byte, signed ones zigzagged, so the small
// counts, points and text numbers of a record take a byte or two each.
class Writer
{
public:
    explicit Writer(const TextNumber &numberOf) : m_numberOf(numberOf) { m_bytes.append(LayoutVersion); }

    // The lowest seven bits go first, and the high bit marks that more bytes follow: 300 becomes
    // AC 02, while anything up to 127 takes one byte.
    void unsignedNumber(quint64 value)
    {
        while (value >= 0x80) {
            m_bytes.append(char((value & 0x7F) | 0x80));
            value >>= 7;
        }
        m_bytes.append(char(value));
    }
    // Zigzag keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The right shift
    // by 63 gives all ones for a negative value and zero otherwise.
    void number(qint64 value) { unsignedNumber((quint64(value) << 1) ^ quint64(value >> 63)); }
    void text(const QByteArray &value) { unsignedNumber(quint64(m_numberOf(value))); }
    // Bytes kept in the record itself.
    void bytes(QByteArrayView value)
    {
        unsignedNumber(quint64(value.size()));
        m_bytes.append(value);
    }
    QByteArray take() { return std::move(m_bytes); }

private:
    // Held by reference, so the function must outlive the writer.
    const TextNumber &m_numberOf;
    QByteArray m_bytes;
};

class Reader
{
public:
    Reader(QByteArrayView bytes, const QList<QByteArray> &texts) : m_bytes(bytes), m_texts(texts) { }

    // Once set, the failure is never cleared, so a caller may read on and check it once before
    // using the values.
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_position == m_bytes.size(); }

    char byte()
    {
        if (m_position >= m_bytes.size()) {
            m_failed = true;
            // Zero has no continuation bit, so it also ends a number that was cut short.
            return 0;
        }
        return m_bytes.at(m_position++);
    }
    quint64 unsignedNumber()
    {
        quint64 value = 0;
        // A 64-bit value needs at most ten bytes, with shifts from 0 to 63. A tenth byte that
        // still announces another one is a failure, which also keeps the shift below the width of
        // the type.
        for (int shift = 0; shift < 64 && !m_failed; shift += 7) {
            const auto part = quint8(byte());
            value |= quint64(part & 0x7F) << shift;
            if ((part & 0x80) == 0)
                return value;
        }
        m_failed = true;
        return 0;
    }
    qint64 number()
    {
        const quint64 value = unsignedNumber();
        // Undoes the zigzag: 3 gives 1 ^ -1, which is -2.
        return qint64(value >> 1) ^ -qint64(value & 1);
    }
    qint32 number32()
    {
        const qint64 value = number();
        // Checked before narrowing: the value returned may be cut, but the failure makes
        // decodeRecord discard it.
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            m_failed = true;
        return qint32(value);
    }
    // A count of items that take a byte at least each, so a damaged count reserves no more than
    // the bytes could hold.
    qsizetype count()
    {
        const quint64 value = unsignedNumber();
        if (value > quint64(m_bytes.size() - m_position)) {
            m_failed = true;
            return 0;
        }
        return qsizetype(value);
    }
    QByteArrayView bytes()
    {
        const qsizetype size = count();
        if (m_failed)
            return {};
        m_position += size;
        // The view points into the caller's bytes and is valid only as long as they are.
        return m_bytes.sliced(m_position - size, size);
    }
    QByteArray text()
    {
        const quint64 number = unsignedNumber();
        if (number >= quint64(m_texts.size())) {
            m_failed = true;
            return {};
        }
        return m_texts.at(qsizetype(number));
    }

private:
    QByteArrayView m_bytes;
    const QList<QByteArray> &m_texts;
    qsizetype m_position = 0;
    bool m_failed = false;
};

} // namespace

QByteArray encodeRecord(const ResultRecord &record, const TextNumber &numberOf)
{
    Writer out(numberOf);
    // A message is rare and not shared: it stays in the record.
    out.bytes(record.failure.toUtf8());
    out.text(record.studName);
    out.text(record.testName);
    const ResultFigures &figures = record.figures;
    for (const qint32 figure :
        { figures.questions, figures.answered, figures.correct, figures.score, figures.maxScore })
        out.number(figure);
    out.unsignedNumber(quint64(record.questions.size()));
    for (const RecordedQuestion &question : record.questions) {
        out.text(question.text);
        out.unsignedNumber(quint64(question.answers.size()));
        for (qsizetype variant = 0; variant < question.answers.size(); ++variant) {
            out.text(question.answers.at(variant));
            // value() gives 0 where the points list is shorter than the answers, so three answers
            // with two points come back with three points, the last of them 0.
            out.number(question.points.value(variant));
        }
        out.number(question.chosen);
        out.number(question.maxPoints);
        out.text(question.picture);
    }
    return out.take();
}

std::optional<ResultRecord> decodeRecord(QByteArrayView bytes, const QList<QByteArray> &texts)
{
    Reader in(bytes, texts);
    // Empty input is turned away here too, as byte() then gives 0.
    if (in.byte() != LayoutVersion)
        return std::nullopt;
    ResultRecord record;
    record.failure = QString::fromUtf8(in.bytes());
    record.studName = in.text();
    record.testName = in.text();
    ResultFigures &figures = record.figures;
    for (qint32 *figure :
        { &figures.questions, &figures.answered, &figures.correct, &figures.score, &figures.maxScore })
        *figure = in.number32();
    record.questions.resize(in.count());
    for (RecordedQuestion &question : record.questions) {
        question.text = in.text();
        const qsizetype variants = in.count();
        question.answers.reserve(variants);
        question.points.reserve(variants);
        // Without the failure check, a damaged record would go on adding placeholder answers up to
        // its stated count.
        for (qsizetype variant = 0; variant < variants && !in.failed(); ++variant) {
            question.answers.append(in.text());
            question.points.append(in.number32());
        }
        question.chosen = in.number32();
        question.maxPoints = in.number32();
        question.picture = in.text();
    }
    // Bytes left over mean the layout was not followed, even if each read succeeded.
    if (in.failed() || !in.atEnd())
        return std::nullopt;
    return record;
}
