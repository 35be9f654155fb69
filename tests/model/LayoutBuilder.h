/*
 * Builds the expected bytes of a test through chained calls, each of which appends to one growing
 * array and returns the builder. Integers go through one little-endian helper and everything ends
 * in raw(), so the order of the calls is the order on disk. The string form is fixed at
 * construction and changes string bytes only. The bitmap function uses a plain builder of its own
 * to lay out headers, masks, colour table and pixels.
 */
#pragma once

#include "TestLayout.h"

#include <QByteArray>
#include <QtEndian>

// Assembles test layouts and bitmaps byte by byte, independently of the writer, so that tests can
// state exactly what is on disk and feed the reader damaged or unusual data.
class LayoutBuilder
{
public:
    explicit LayoutBuilder(StringForm form = StringForm::Plain) : m_form(form) { }

    LayoutBuilder &int32(qint32 value) { return integer(value); }
    LayoutBuilder &word(quint16 value) { return integer(value); }
    LayoutBuilder &raw(const QByteArray &bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    LayoutBuilder &string(const QByteArray &text)
    {
        // The length goes first and stays readable in both forms. Scrambling works in place on a
        // copy and keeps the size, so the caller's text is untouched and the length still fits.
        int32(qint32(text.size()));
        QByteArray stored = text;
        if (m_form == StringForm::Scrambled)
            scrambleString(stored.data(), stored.size());
        return raw(stored);
    }
    LayoutBuilder &header(const QByteArray &testName = {}, const QByteArray &studName = {})
    {
        // The blanks belong to the 16-byte signature, so a header with empty names takes 4 + 16 +
        // 4 + 4 = 28 bytes.
        return string("ozm 1.0         ").string(testName).string(studName);
    }
    // A question without a picture: text, the variants with their points, chosen and spare index.
    LayoutBuilder &quest(const QByteArray &text, const QList<QByteArray> &answers,
        const QList<quint16> &points, quint16 chosen = 0xFFFF, quint16 spare = 0)
    {
        questStart(text, answers, points, chosen, spare);
        return word(0);
    }
    LayoutBuilder &questWithPicture(const QByteArray &text, const QByteArray &bmp)
    {
        questStart(text, {}, {}, 0xFFFF, 0);
        // No length precedes the bitmap: a reader has to find its end from the bitmap's own
        // headers.
        return word(1).raw(bmp);
    }

    const QByteArray &bytes() const { return m_bytes; }

private:
    template<typename T> LayoutBuilder &integer(T value)
    {
        const T stored = qToLittleEndian(value);
        return raw(QByteArray(reinterpret_cast<const char *>(&stored), sizeof stored));
    }
    void questStart(const QByteArray &text, const QList<QByteArray> &answers, const QList<quint16> &points,
        quint16 chosen, quint16 spare)
    {
        // Only the number of answers is stored. The points list needs one value per answer, or
        // every field after it shifts.
        string(text).word(quint16(answers.size()));
        for (const QByteArray &answer : answers)
            string(answer);
        for (const quint16 value : points)
            word(value);
        word(chosen).word(spare);
    }

    StringForm m_form;
    QByteArray m_bytes;
};

// The fields of a bitmap that matter to its extent; the pixel bytes are filled with a pattern.
struct BmpHeaderFields
{
    qint32 width = 2;
    qint32 height = 2;
    quint16 bitCount = 24;
    quint32 compression = 0;
    quint32 imageSize = 0;
    quint32 coloursUsed = 0;
    bool coreHeader = false;
    quint16 planes = 1;
};

inline QByteArray makeBmp(const BmpHeaderFields &fields)
{
    const bool core = fields.coreHeader;
    // Three 4-byte masks follow the info header only for compression 3 with 16 or 32 bits per
    // pixel.
    const int masks = fields.compression == 3 && (fields.bitCount == 16 || fields.bitCount == 32) ? 12 : 0;
    const int fullTable = fields.bitCount <= 8 ? 1 << fields.bitCount : 0;
    // A stated colour count replaces the full table: 8 bits give 256 entries, but coloursUsed = 3
    // gives 3.
    const int entries = fields.coloursUsed != 0 ? int(fields.coloursUsed) : fullTable;
    const int table = entries * (core ? 3 : 4);
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, 12 bytes.
    const int rowBytes = (fields.width * fields.bitCount + 31) / 32 * 4;
    // A stated image size wins over the computed one. A negative height means rows stored
    // top-down, so only its absolute value counts here.
    const int pixels = fields.imageSize != 0 ? int(fields.imageSize) : rowBytes * qAbs(fields.height);
    const int infoSize = core ? 12 : 40;
    const int offset = 14 + infoSize + masks + table;

    LayoutBuilder bmp;
    bmp.raw("BM").int32(offset + pixels).int32(0).int32(offset);
    if (core) {
        bmp.int32(12)
            .word(quint16(fields.width))
            .word(quint16(fields.height))
            .word(fields.planes)
            .word(fields.bitCount);
    } else {
        bmp.int32(40).int32(fields.width).int32(fields.height).word(fields.planes).word(fields.bitCount);
        bmp.int32(qint32(fields.compression)).int32(qint32(fields.imageSize)).int32(2835).int32(2835);
        bmp.int32(qint32(fields.coloursUsed)).int32(0);
    }
    if (masks != 0)
        bmp.int32(fields.bitCount == 16 ? 0xF800 : 0xFF0000)
            .int32(fields.bitCount == 16 ? 0x07E0 : 0xFF00)
            .int32(fields.bitCount == 16 ? 0x001F : 0xFF);
    for (int i = 0; i < table; ++i)
        bmp.raw(QByteArray(1, char(i * 37)));
    for (int i = 0; i < pixels; ++i)
        bmp.raw(QByteArray(1, char(i * 11 + 5)));
    return bmp.bytes();
}
