// Feeds each input to the stream loader and, through a file, to the file loader. Whatever loads
// must survive a save and a second load unchanged, and its totals must be computable.

#include "TestLayout.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

namespace {

void computeTotals(const TozmTest &test)
{
    volatile qint32 sink = test.MaxScore() + test.Score() + test.AnsweredCount() + test.CorrectCount();
    (void)sink;
    for (int i = 0; i < test.QuestCount(); ++i)
        (void)test.GetQuest(i).Picture().size();
}

QByteArray written(const TozmTest &test, StringForm form)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writeTest(test, buffer, form))
        std::abort();
    return buffer.data();
}

// A loaded test, saved and loaded again, must give the very same bytes.
void checkRoundTrip(const TozmTest &test, StringForm form)
{
    const QByteArray first = written(test, form);
    QBuffer buffer;
    buffer.setData(first);
    buffer.open(QIODevice::ReadOnly);
    TozmTest again;
    if (readTest(again, buffer, form) != rcOk || written(again, form) != first)
        std::abort();
}

const QString &scratchPath()
{
    static QTemporaryFile file;
    static const bool opened = file.open();
    if (!opened)
        std::abort();
    static const QString path = file.fileName();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    QBuffer stream;
    stream.setData(input);
    stream.open(QIODevice::ReadOnly);
    TozmTest fromStream;
    const TResultCode streamCode = fromStream.LoadFromStream(stream);
    computeTotals(fromStream);
    if (streamCode == rcOk)
        checkRoundTrip(fromStream, StringForm::Plain);

    QFile file(scratchPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
        std::abort();
    file.close();
    TozmTest fromFile;
    const TResultCode fileCode = fromFile.LoadFromFile(scratchPath());
    computeTotals(fromFile);
    if (fileCode == rcOk)
        checkRoundTrip(fromFile, StringForm::Scrambled);
    return 0;
}
