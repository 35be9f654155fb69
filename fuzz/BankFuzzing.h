#pragma once

// What every question-bank fuzz target checks: whatever the reader makes of the input is a test
// the file holds, and what it takes comes back unchanged through each writer.

#include "BankFormat.h"
#include "Cp1251.h"
#include "TestLayout.h"
#include "UGenOzmel.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace bankfuzzing {

inline QByteArray exported(BankFormat format, const TozmTest &test)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BankReport report;
    if (!exportBank(format, test, buffer, report) || !report.skipped.isEmpty())
        std::abort();
    return buffer.data();
}

// GIFT and HTML take the blanks off the ends of their texts, as Unicode counts blanks (the no-break
// space too); CSV keeps them.
inline bool sameQuestions(const TozmTest &first, const TozmTest &second, bool endsTrimmed)
{
    const auto same = [endsTrimmed](const QByteArray &a, const QByteArray &b) {
        return endsTrimmed ? fromCp1251(a).trimmed() == fromCp1251(b).trimmed() : a == b;
    };
    if (first.QuestCount() != second.QuestCount())
        return false;
    for (int i = 0; i < first.QuestCount(); ++i) {
        const TQuest &a = first.GetQuest(i);
        const TQuest &b = second.GetQuest(i);
        if (!same(a.Text(), b.Text()) || a.AnswerCount() != b.AnswerCount())
            return false;
        for (int v = 0; v < a.AnswerCount(); ++v) {
            if (!same(a.GetAnswer(v), b.GetAnswer(v)) || a.GetPoints(v) != b.GetPoints(v))
                return false;
        }
    }
    return true;
}

inline int fuzz(BankFormat format, const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TozmTest test;
    const BankReport report = importBank(format, input, {}, test);
    (void)report.lines();
    if (test.QuestCount() != report.taken)
        std::abort();
    QBuffer stored;
    stored.open(QIODevice::WriteOnly);
    if (!writeTest(test, stored, StringForm::Scrambled))
        std::abort();
    for (const BankFormat writer : { BankFormat::Gift, BankFormat::MoodleXml, BankFormat::Csv }) {
        TozmTest again;
        const BankReport second = importBank(writer, exported(writer, test), {}, again);
        if (!second.skipped.isEmpty() || !sameQuestions(test, again, writer != BankFormat::Csv))
            std::abort();
    }
    return 0;
}

} // namespace bankfuzzing
