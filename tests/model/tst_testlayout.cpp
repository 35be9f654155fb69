/*
 * Pins down the binary layout of tests, in streams with plain strings and in files with scrambled
 * ones, by comparing the writer and the reader with bytes assembled independently. Valid data must
 * survive both directions unchanged. A wrong signature, damaged content and a device that cannot
 * be opened lead to three different outcomes: a bad format code, a load error that keeps what was
 * read, and an exception. The last tests make writing fail and check that an earlier file on disk
 * survives.
 */
#include "FailingDevice.h"
#include "FullDisk.h"
#include "LayoutBuilder.h"
#include "TestLayout.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets the string form be a column of the test tables.
Q_DECLARE_METATYPE(StringForm)

namespace {

// Gives the plain form, without signature or file name checks of its own. SaveToStream raises an
// error on failure, so a returned array is a complete layout.
QByteArray streamBytes(const TozmTest &test)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    test.SaveToStream(buffer);
    return buffer.data();
}

// Reads the plain form from the first byte on; the test is passed in so that callers can see what
// happens to its earlier content.
TResultCode loadStream(TozmTest &test, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return test.LoadFromStream(buffer);
}

// An unreadable file gives an empty array, which fails the comparison that follows.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed on return, so its bytes are on disk before a test loads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QImage smallImage()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // A single odd pixel in a uniform image shows any shift or flip of the rows.
    image.setPixel(1, 1, qRgb(200, 10, 30));
    return image;
}

// Like a pipe, a device that cannot say how many bytes are left: each read gives what there is.
class PipeDevice : public QIODevice
{
public:
    explicit PipeDevice(const QByteArray &data) : m_data(data)
    {
        // Unbuffered, so each request reaches readData() directly and no read-ahead hides the
        // sequential behaviour.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Gives at most what is left, and 0 once everything has been handed out.
        const qint64 size = std::min<qint64>(maxSize, m_data.size() - m_offset);
        std::copy_n(m_data.constData() + m_offset, size, data);
        m_offset += size;
        return size;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qsizetype m_offset = 0;
};

// Two questions, one of them answered and with a picture.
void fillSample(TozmTest &test)
{
    test.setTestName("\xC0\xEB\xE3\xE5\xE1\xF0\xE0"); // Алгебра
    test.setStudName("Petrov");
    TQuest &first = test.GetQuest(test.AddQuest());
    first.SetText("2 + 2 =\r\n?");
    // Points, chosen index and spare index all differ from their defaults, so a field that is
    // skipped or swapped shows up. The second question leaves everything at the defaults to cover
    // an unanswered one without variants or picture.
    first.AddAnswer("4", 2);
    first.AddAnswer("5", 0);
    first.AddAnswer("22", 1);
    first.SetChosen(2);
    first.SetSpareIndex(1);
    first.Picture().setImage(smallImage());
    TQuest &second = test.GetQuest(test.AddQuest());
    second.SetText("Empty");
}

// Remembers the largest read the loader asked for, to show that a length claim is not trusted.
class ReadRecordingBuffer : public QBuffer
{
public:
    qint64 largestRead = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Records the size requested, not the size delivered: a huge request against a short
        // buffer would return few bytes and otherwise go unnoticed.
        largestRead = qMax(largestRead, maxSize);
        return QBuffer::readData(data, maxSize);
    }
};

} // namespace

class tst_TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyTestIsThirtyBytes_data();
    void emptyTestIsThirtyBytes();
    void writerFollowsTheLayout_data();
    void writerFollowsTheLayout();
    void fileRoundTripKeepsEveryField();
    void pointsKeepTheirLowSixteenBits();
    void chosenOutsideTheVariantsReadsAsUnanswered();
    void signatureMustMatchExactly_data();
    void signatureMustMatchExactly();
    void damagedDataGivesLoadError_data();
    void damagedDataGivesLoadError();
    void lengthClaimsAreCheckedBeforeReading_data();
    void lengthClaimsAreCheckedBeforeReading();
    void negativeLengthInStreamIsEmptyString();
    void cutShortFileKeepsWhatWasRead();
    void picturesAreDelimitedByTheirHeaders_data();
    void picturesAreDelimitedByTheirHeaders();
    void unchangedPictureIsWrittenBackAsRead();
    void streamsWorkAtTheCurrentPosition();
    void loadFromStreamEmptiesFileName();
    void sequentialStreamIsReadWhole();
    void fileErrorsRaiseAndLeaveTheTest();
    void writerReportsAFailingDevice();
    void failedSaveKeepsTheEarlierFile_data();
    void failedSaveKeepsTheEarlierFile();
    void saveOnAFullDiskKeepsTheEarlierFile();
    void tooManyQuestionsAreNotSaved();
};

void tst_TestLayout::emptyTestIsThirtyBytes_data()
{
    QTest::addColumn<StringForm>("form");
    QTest::newRow("stream") << StringForm::Plain;
    QTest::newRow("file") << StringForm::Scrambled;
}

void tst_TestLayout::emptyTestIsThirtyBytes()
{
    QFETCH(StringForm, form);
    const QByteArray expected = LayoutBuilder(form).header().word(0).bytes();
    // 4 + 16 for the signature, 4 + 4 for two empty names and 2 for the question count make 30.
    QCOMPARE(expected.size(), 30);
    if (form == StringForm::Plain) {
        QCOMPARE(expected.toHex(' '),
            QByteArray("10 00 00 00 6f 7a 6d 20 31 2e 30 20 20 20 20 20 20 20 20 20 "
                       "00 00 00 00 00 00 00 00 00 00"));
    } else {
        // The signature is a string like the others, so in a file it is scrambled too.
        QVERIFY(!expected.contains("ozm"));
    }

    TozmTest test;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(writeTest(test, buffer, form));
    // The whole array is compared, so extra bytes at the end fail as well.
    QCOMPARE(buffer.data(), expected);

    buffer.close();
    // Reopening starts at the first byte again and keeps the data just written.
    buffer.open(QIODevice::ReadOnly);
    // Old content is put in on purpose: the name must be overwritten by the empty one, while the
    // question added here must still be there afterwards.
    test.setTestName("old");
    test.AddQuest();
    QCOMPARE(readTest(test, buffer, form), rcOk);
    QCOMPARE(test.QuestCount(), 1); // readTest appends; the public loaders clear first
    QCOMPARE(test.TestName(), QByteArray());
}

void tst_TestLayout::writerFollowsTheLayout_data()
{
    // The same two rows serve both tests, stream and file form.
    emptyTestIsThirtyBytes_data();
}

// Both forms carry the same counts, points, indices, flags and pictures; only string bytes differ.
void tst_TestLayout::writerFollowsTheLayout()
{
    QFETCH(StringForm, form);
    TozmTest test;
    fillSample(test);
    // The stored bitmap is taken from the test itself, since this test is about where the picture
    // goes and not about how it is encoded.
    const QByteArray bmp = test.GetQuest(0).Picture().bmpData();

    LayoutBuilder expected(form);
    expected.header(test.TestName(), "Petrov").word(2);
    expected.string("2 + 2 =\r\n?").word(3).string("4").string("5").string("22");
    // In order: points 2, 0 and 1, chosen index 2, spare index 1, then 1 for a picture that
    // follows.
    expected.word(2).word(0).word(1).word(2).word(1).word(1).raw(bmp);
    // No variants, so no points either; an unanswered question is stored as 0xFFFF with spare
    // index 0 and picture flag 0.
    expected.quest("Empty", {}, {});

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(writeTest(test, buffer, form));
    // Hex text makes a mismatch readable in the test output.
    QCOMPARE(buffer.data().toHex(' '), expected.bytes().toHex(' '));
}

void tst_TestLayout::fileRoundTripKeepsEveryField()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.ozr"));
    TozmTest saved;
    fillSample(saved);
    QCOMPARE(saved.SaveToFile(path), rcOk);
    // A successful save makes the path the test's current file, and so does a successful load
    // below.
    QCOMPARE(saved.FileName(), path);

    TozmTest loaded;
    QCOMPARE(loaded.LoadFromFile(path), rcOk);
    QCOMPARE(loaded.FileName(), path);
    QCOMPARE(loaded.TestName(), saved.TestName());
    QCOMPARE(loaded.StudName(), saved.StudName());
    QCOMPARE(loaded.QuestCount(), 2);
    const TQuest &first = loaded.GetQuest(0);
    QCOMPARE(first.Text(), QByteArray("2 + 2 =\r\n?"));
    QCOMPARE(first.AnswerCount(), 3);
    QCOMPARE(first.GetAnswer(2), QByteArray("22"));
    QCOMPARE(first.GetPoints(0), 2);
    QCOMPARE(first.Chosen(), 2);
    QCOMPARE(first.SpareIndex(), 1);
    QCOMPARE(first.Picture().toImage().convertToFormat(QImage::Format_RGB32), smallImage());
    QVERIFY(loaded.GetQuest(1).Picture().isEmpty());
    // 0xFFFF on disk comes back as -1.
    QCOMPARE(loaded.GetQuest(1).Chosen(), -1);
}

void tst_TestLayout::pointsKeepTheirLowSixteenBits()
{
    TozmTest test;
    TQuest &quest = test.GetQuest(test.AddQuest());
    quest.AddAnswer("a", 70000);
    quest.AddAnswer("b", -1);
    quest.AddAnswer("c", 65535);
    const QByteArray bytes = streamBytes(test);
    // 70000 - 65536 = 4464 and -1 becomes 65535, like the third value. The fourth word is the
    // chosen index of an unanswered question, also 65535.
    QVERIFY(bytes.contains(LayoutBuilder().word(4464).word(65535).word(65535).word(65535).bytes()));

    TozmTest loaded;
    QCOMPARE(loadStream(loaded, bytes), rcOk);
    // Points are read back as unsigned, so the original 70000 and -1 are gone after one save.
    QCOMPARE(loaded.GetQuest(0).GetPoints(0), 4464);
    QCOMPARE(loaded.GetQuest(0).GetPoints(1), 65535);
    QCOMPARE(loaded.GetQuest(0).GetPoints(2), 65535);
    QCOMPARE(loaded.GetQuest(0).Chosen(), -1);
}

// With two variants the valid indices are 0 and 1. The first question has 2 and 7, which fall back
// to -1 and 0; the second has the highest valid value for both and keeps it.
void tst_TestLayout::chosenOutsideTheVariantsReadsAsUnanswered()
{
    const QByteArray bytes = LayoutBuilder()
                                 .header()
                                 .word(2)
                                 .quest("q", { "a", "b" }, { 1, 0 }, 2, 7)
                                 .quest("r", { "a", "b" }, { 1, 0 }, 1, 1)
                                 .bytes();
    TozmTest test;
    QCOMPARE(loadStream(test, bytes), rcOk);
    QCOMPARE(test.GetQuest(0).Chosen(), -1);
    QCOMPARE(test.GetQuest(0).SpareIndex(), 0);
    QCOMPARE(test.GetQuest(1).Chosen(), 1);
    QCOMPARE(test.GetQuest(1).SpareIndex(), 1);
}

void tst_TestLayout::signatureMustMatchExactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("no trailing blanks")
        << LayoutBuilder().string("ozm 1.0").string({}).string({}).word(0).bytes();
    QTest::newRow("other case")
        << LayoutBuilder().string("OZM 1.0         ").string({}).string({}).word(0).bytes();
    // 12 bytes hold the length and half of the 16-byte signature.
    QTest::newRow("cut inside") << LayoutBuilder().header().bytes().left(12);
    // The claimed length is far more than the three bytes that follow; this must end as a wrong
    // format, not as a load error or a huge allocation.
    QTest::newRow("length beyond the data") << LayoutBuilder().int32(0x7FFFFFFF).raw("ozm").bytes();
    // The right text follows, but the signature's length has to be 16 exactly, not merely in
    // absolute value.
    QTest::newRow("negative length") << LayoutBuilder().int32(-16).raw("ozm 1.0         ").bytes();
}

void tst_TestLayout::signatureMustMatchExactly()
{
    QFETCH(QByteArray, bytes);
    TozmTest test;
    // The test starts filled and named, because even a refused stream must leave it empty: loading
    // clears it before looking at the signature.
    fillSample(test);
    test.setFileName(QStringLiteral("/tmp/old.ozt"));
    QCOMPARE(loadStream(test, bytes), rcBadFormat);
    QCOMPARE(test.QuestCount(), 0);
    QCOMPARE(test.TestName(), QByteArray());
    QCOMPARE(test.FileName(), QString());
}

void tst_TestLayout::damagedDataGivesLoadError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("questCount");

    const QByteArray start = LayoutBuilder().header("name").bytes();
    QTest::newRow("no question count") << start << 0;
    // A question is added before its fields are read, so the count is 1 although none of its bytes
    // exist. The rows below give 1 for the same reason.
    QTest::newRow("missing question") << LayoutBuilder().header().word(1).bytes() << 1;
    QTest::newRow("length beyond the data")
        << LayoutBuilder().header().word(1).int32(0x7FFFFFFF).raw("text").bytes() << 1;
    // Two variants need two points words, and the data ends after one.
    QTest::newRow("missing points")
        << LayoutBuilder().header().word(1).string("q").word(2).string("a").string("b").word(1).bytes() << 1;
    QTest::newRow("picture not a bitmap")
        << LayoutBuilder().header().word(1).questWithPicture("q", "PM" + QByteArray(60, '\0')).bytes() << 1;
    BmpHeaderFields twoPlanes;
    twoPlanes.planes = 2;
    QTest::newRow("picture with two planes")
        << LayoutBuilder().header().word(1).questWithPicture("q", makeBmp(twoPlanes)).bytes() << 1;
    // A single missing pixel byte is enough to make the load fail.
    QTest::newRow("picture cut short")
        << LayoutBuilder().header().word(1).questWithPicture("q", makeBmp({}).chopped(1)).bytes() << 1;
    BmpHeaderFields hugeTable;
    hugeTable.coloursUsed = 0xFFFFFFFF;
    QTest::newRow("picture with a huge colour table")
        << LayoutBuilder()
               .header()
               .word(1)
               .questWithPicture("q", makeBmp({}).left(46) + LayoutBuilder().int32(-1).int32(0).bytes())
               .bytes()
        << 1;
    // The dimensions are each accepted as 32-bit numbers, but at 4 bytes per pixel they give
    // nearly 2^64 bytes, more than a signed 64-bit size can hold. The extent has to be refused
    // without the product wrapping to something small.
    QTest::newRow("picture with an impossible extent") << LayoutBuilder()
                                                              .header()
                                                              .word(1)
                                                              .questWithPicture("q",
                                                                  LayoutBuilder()
                                                                      .raw("BM")
                                                                      .int32(0)
                                                                      .int32(0)
                                                                      .int32(54)
                                                                      .int32(40)
                                                                      .int32(0x7FFFFFFF)
                                                                      .int32(-0x7FFFFFFF)
                                                                      .word(1)
                                                                      .word(32)
                                                                      .int32(0)
                                                                      .int32(0)
                                                                      .int32(0)
                                                                      .int32(0)
                                                                      .int32(0)
                                                                      .int32(0)
                                                                      .bytes())
                                                              .bytes()
                                                       << 1;
}

void tst_TestLayout::damagedDataGivesLoadError()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, questCount);
    TozmTest test;
    test.setFileName(QStringLiteral("/tmp/old.ozt"));
    // The signature is right in these rows, so the failure is a load error and not a bad format.
    QCOMPARE(loadStream(test, bytes), rcLoadError);
    QCOMPARE(test.QuestCount(), questCount);
    // A partly loaded test has no file, so a later save cannot silently replace the damaged
    // original.
    QCOMPARE(test.FileName(), QString());
}

void tst_TestLayout::lengthClaimsAreCheckedBeforeReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("question text") << LayoutBuilder().header().word(1).int32(0x7FFFFFFF).raw("text").bytes();
    for (const auto &[name, offset] :
        { std::pair { "picture image size", 34 }, std::pair { "picture colour table", 46 } }) {
        QByteArray claimingBmp = makeBmp({}).left(54);
        // Nearly 4 GB claimed, with 100 bytes behind the headers.
        qToLittleEndian<quint32>(0xFFFFFFF0, claimingBmp.data() + offset);
        QTest::newRow(name) << LayoutBuilder()
                                   .header()
                                   .word(1)
                                   .questWithPicture("q", claimingBmp + QByteArray(100, 'x'))
                                   .bytes();
    }
}

void tst_TestLayout::lengthClaimsAreCheckedBeforeReading()
{
    QFETCH(QByteArray, bytes);
    ReadRecordingBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    TozmTest test;
    QCOMPARE(test.LoadFromStream(device), rcLoadError);
    // The data is far below 64 KB, so a larger request could only come from believing the claim.
    // The limit leaves room for ordinary buffered reads.
    QVERIFY2(device.largestRead <= 64 * 1024, qPrintable(QString::number(device.largestRead)));
}

// The two forms treat a negative length differently: in a stream it means an empty text and
// reading goes on, in a file it is damage.
void tst_TestLayout::negativeLengthInStreamIsEmptyString()
{
    const QByteArray stream
        = LayoutBuilder().header().word(1).int32(-5).word(0).word(0xFFFF).word(0).word(0).bytes();
    TozmTest test;
    QCOMPARE(loadStream(test, stream), rcOk);
    QCOMPARE(test.GetQuest(0).Text(), QByteArray());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("negative.ozt"));
    writeFile(path,
        LayoutBuilder(StringForm::Scrambled)
            .header()
            .word(1)
            .int32(-5)
            .word(0)
            .word(0xFFFF)
            .word(0)
            .word(0)
            .bytes());
    QCOMPARE(test.LoadFromFile(path), rcLoadError);
    // The question had been added before its text failed, and the one from the earlier load was
    // cleared, so the count is again 1.
    QCOMPARE(test.QuestCount(), 1);
}

void tst_TestLayout::cutShortFileKeepsWhatWasRead()
{
    TozmTest saved;
    for (const char *text : { "first", "second", "third" }) {
        TQuest &quest = saved.GetQuest(saved.AddQuest());
        quest.SetText(text);
        quest.AddAnswer("yes", 1);
        quest.AddAnswer("no", 0);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.ozt"));
    QCOMPARE(saved.SaveToFile(path), rcOk);
    const QByteArray whole = readFile(path);
    // Cut inside the third question's second variant text.
    const qsizetype secondVariantOfThird = whole.size() - 2 * 3 - 2 * 2 - 2;
    // Behind the variant's length lie 2 text bytes, 2 * 2 of points and 3 * 2 of indices and
    // picture flag, 12 in all. Taking one byte more leaves three of the length's four bytes.
    writeFile(path, whole.left(secondVariantOfThird - 1));

    TozmTest loaded;
    QCOMPARE(loaded.LoadFromFile(path), rcLoadError);
    QCOMPARE(loaded.FileName(), QString());
    QCOMPARE(loaded.QuestCount(), 3);
    QCOMPARE(loaded.GetQuest(1).Text(), QByteArray("second"));
    QCOMPARE(loaded.GetQuest(1).AnswerCount(), 2);
    QCOMPARE(loaded.GetQuest(2).Text(), QByteArray("third"));
    // A variant counts only once its text has been read, so the third question keeps "yes" alone.
    QCOMPARE(loaded.GetQuest(2).AnswerCount(), 1);
    QCOMPARE(loaded.GetQuest(2).GetAnswer(0), QByteArray("yes"));
}

void tst_TestLayout::picturesAreDelimitedByTheirHeaders_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");

    BmpHeaderFields odd;
    odd.width = 3;
    odd.height = -5;
    BmpHeaderFields indexed;
    indexed.bitCount = 8;
    indexed.width = 5;
    // The same picture with 3 colours instead of the full 256: the table shrinks from 1024 to 12
    // bytes, and the pixels start that much earlier.
    BmpHeaderFields fewColours = indexed;
    fewColours.coloursUsed = 3;
    BmpHeaderFields core = indexed;
    core.coreHeader = true;
    BmpHeaderFields bitFields;
    bitFields.bitCount = 16;
    bitFields.compression = 3;
    BmpHeaderFields sized;
    sized.bitCount = 1;
    sized.width = 17;
    // 17 pixels of 1 bit need 4 bytes per row, 8 for two rows, but the header states 20 and the
    // stated size counts.
    sized.imageSize = 20;

    QTest::newRow("24 bits, odd width, top-down") << makeBmp(odd) << makeBmp({});
    QTest::newRow("8 bits, full table") << makeBmp(indexed) << makeBmp(fewColours);
    QTest::newRow("core header") << makeBmp(core) << makeBmp(odd);
    QTest::newRow("bit fields") << makeBmp(bitFields) << makeBmp(sized);
}

void tst_TestLayout::picturesAreDelimitedByTheirHeaders()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    // Nothing marks where a picture ends, so each one is followed by another question. Misjudging
    // a picture by one byte would spoil the next text or the last question's points.
    const QByteArray bytes = LayoutBuilder()
                                 .header()
                                 .word(3)
                                 .questWithPicture("one", first)
                                 .questWithPicture("two", second)
                                 .quest("three", { "a" }, { 9 }, 0, 0)
                                 .bytes();
    TozmTest test;
    QCOMPARE(loadStream(test, bytes), rcOk);
    QCOMPARE(test.GetQuest(0).Picture().bmpData(), first);
    QCOMPARE(test.GetQuest(1).Text(), QByteArray("two"));
    QCOMPARE(test.GetQuest(1).Picture().bmpData(), second);
    QCOMPARE(test.GetQuest(2).Text(), QByteArray("three"));
    QCOMPARE(test.GetQuest(2).GetPoints(0), 9);
    QCOMPARE(test.GetQuest(2).Chosen(), 0);
}

void tst_TestLayout::unchangedPictureIsWrittenBackAsRead()
{
    BmpHeaderFields wide;
    wide.width = 7;
    QByteArray bmp = makeBmp(wide);
    bmp[6] = 'x'; // reserved bytes that no writer would set
    const QByteArray stream = LayoutBuilder().header("t").word(1).questWithPicture("q", bmp).bytes();
    TozmTest test;
    QCOMPARE(loadStream(test, stream), rcOk);
    // Comparing the whole stream shows that a loaded picture is kept as bytes and not encoded
    // anew.
    QCOMPARE(streamBytes(test), stream);
}

void tst_TestLayout::streamsWorkAtTheCurrentPosition()
{
    TozmTest test;
    fillSample(test);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("HEADER");
    test.SaveToStream(buffer);
    // Saving appends at position 6, behind the foreign bytes, and writes the same as into an empty
    // buffer.
    QCOMPARE(buffer.data().mid(6), streamBytes(test));

    buffer.seek(6);
    TozmTest loaded;
    QCOMPARE(loaded.LoadFromStream(buffer), rcOk);
    QCOMPARE(loaded.QuestCount(), 2);
    // The loader takes exactly its own bytes, so other data could follow in the same stream.
    QVERIFY(buffer.atEnd());
}

void tst_TestLayout::loadFromStreamEmptiesFileName()
{
    TozmTest test;
    test.setFileName(QStringLiteral("/tmp/previous.ozt"));
    // Success matters here: even a good load from a stream leaves no file name, as no file belongs
    // to it.
    QCOMPARE(loadStream(test, LayoutBuilder().header().word(0).bytes()), rcOk);
    QCOMPARE(test.FileName(), QString());
}

void tst_TestLayout::sequentialStreamIsReadWhole()
{
    TozmTest test;
    fillSample(test);
    const QByteArray bytes = streamBytes(test);
    PipeDevice pipe(bytes);
    TozmTest loaded;
    QCOMPARE(loaded.LoadFromStream(pipe), rcOk);
    // Saving the loaded test again compares all fields and the picture in one step.
    QCOMPARE(streamBytes(loaded), bytes);
}

void tst_TestLayout::fileErrorsRaiseAndLeaveTheTest()
{
    QTemporaryDir dir;
    TozmTest test;
    fillSample(test);
    test.setFileName(QStringLiteral("/tmp/kept.ozt"));

    const QString missing = dir.filePath(QStringLiteral("missing.ozt"));
    try {
        test.LoadFromFile(missing);
        QFAIL("no error raised");
    } catch (const TestFileError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), u"Cannot open file "_s + missing);
    }
    // A folder exists but cannot be opened as a file, so it raises the same error as a missing
    // one.
    QVERIFY_THROWS_EXCEPTION(TestFileError, test.LoadFromFile(dir.path()));
    // Opening comes before clearing: a file that cannot be opened leaves the questions in place,
    // unlike one with bad content.
    QCOMPARE(test.QuestCount(), 2);

    const QString uncreatable = dir.filePath(QStringLiteral("no/such/dir/test.ozt"));
    try {
        test.SaveToFile(uncreatable);
        QFAIL("no error raised");
    } catch (const TestFileError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), u"Cannot create file "_s + uncreatable);
    }
    QCOMPARE(test.FileName(), QStringLiteral("/tmp/kept.ozt"));
}

void tst_TestLayout::writerReportsAFailingDevice()
{
    TozmTest test;
    fillSample(test);
    // Measured in the plain form but used for the scrambled one too, since scrambling does not
    // change sizes.
    const qint64 total = streamBytes(test).size();
    // Fails at the first byte, inside the signature's length, right after the signature (4 + 16 =
    // 20), in the middle and on the very last byte. The last one would be missed if the final
    // write went unchecked.
    for (const qint64 capacity : { qint64(0), qint64(3), qint64(20), total / 2, total - 1 }) {
        FailingDevice device(capacity);
        device.open(QIODevice::WriteOnly);
        QVERIFY2(!writeTest(test, device, StringForm::Scrambled), qPrintable(QString::number(capacity)));
        // Continues where the first attempt stopped on the same device. The inner writer reports
        // failure as false, the public method turns it into an exception.
        QVERIFY_THROWS_EXCEPTION(TestFileError, test.SaveToStream(device));
    }
    FailingDevice roomy(total);
    roomy.open(QIODevice::WriteOnly);
    QVERIFY(writeTest(test, roomy, StringForm::Scrambled));
}

void tst_TestLayout::failedSaveKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("textLength");
    // A small file is held in the write buffer until the commit, a large one fails while written.
    QTest::newRow("small") << 1000;
    QTest::newRow("large") << 64 * 1024;
}

void tst_TestLayout::failedSaveKeepsTheEarlierFile()
{
    QFETCH(int, textLength);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.ozt"));
    TozmTest small;
    small.setTestName("small");
    QCOMPARE(small.SaveToFile(path), rcOk);
    const QByteArray earlier = readFile(path);

    TozmTest test;
    TQuest &quest = test.GetQuest(test.AddQuest());
    quest.SetText(QByteArray(textLength, 'x'));
    test.setFileName(QStringLiteral("/tmp/before.ozt"));

    TResultCode code;
    {
        // The limit ends with this block, before the files are read and compared. The save itself
        // has to live with it from opening to commit.
        const FileSizeLimit limit(512);
        code = test.SaveToFile(path);
    }
    // A file that opens but cannot be filled gives a result code, whereas one that cannot be
    // created raises an error.
    QCOMPARE(code, rcWriteError);
    QCOMPARE(readFile(path), earlier);
    QCOMPARE(test.FileName(), QStringLiteral("/tmp/before.ozt"));
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // found.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.ozt") });
}

void tst_TestLayout::saveOnAFullDiskKeepsTheEarlierFile()
{
    const FullFileSystem disk;
    // Mounting may be refused where the tests run; then the test is skipped with the reason
    // instead of failing.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.refusal()));
    const QString path = disk.filePath(QStringLiteral("kept.ozt"));
    TozmTest test;
    test.setTestName("earlier");
    QCOMPARE(test.SaveToFile(path), rcOk);
    const QByteArray earlier = readFile(path);
    // Filled only after the first save, which needs the space; from here on there is no room for a
    // new version beside the old one.
    QVERIFY(disk.fill());

    test.setTestName("later");
    test.GetQuest(test.AddQuest()).SetText("2 + 2 =");
    QCOMPARE(test.SaveToFile(path), rcWriteError);
    QCOMPARE(readFile(path), earlier);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("filler"), QStringLiteral("kept.ozt") }));
}

void tst_TestLayout::tooManyQuestionsAreNotSaved()
{
    TozmTest test;
    // The question count is a 16-bit word: 65536 would be stored as 0 and the file would look
    // empty, so saving must refuse it.
    for (int i = 0; i < 65536; ++i)
        test.AddQuest();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.ozt"));
    QCOMPARE(test.SaveToFile(path), rcWriteError);
    QVERIFY(!QFile::exists(path));
    // One question fewer gives 65535, the largest count that fits, and the same test can be saved
    // and read back in full.
    test.DeleteQuest(0);
    QCOMPARE(test.SaveToFile(path), rcOk);
    TozmTest loaded;
    QCOMPARE(loaded.LoadFromFile(path), rcOk);
    QCOMPARE(loaded.QuestCount(), 65535);
}

QTEST_GUILESS_MAIN(tst_TestLayout)
#include "tst_testlayout.moc"
