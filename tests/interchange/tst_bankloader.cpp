/*
 * Exercises a loader of question banks that works in the background and answers through signals.
 * Two of the tests write a small bank into a temporary folder, ask for previews and read them out
 * of a signal spy; the third names a file that does not exist and waits for the failure text.
 * Results arrive through the event loop, so the tests wait with QTRY_COMPARE before they look at a
 * signal's arguments.
 */
#include "BankLoader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;

// Lets a QVariant hold the pointer, which is how QSignalSpy stores the argument that previewOf
// takes out again.
Q_DECLARE_METATYPE(std::shared_ptr<const BankPreview>)

namespace {

QString writeBank(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(u"bank.gift"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

ImportOptions withPoints(int points)
{
    ImportOptions options;
    options.points = points;
    return options;
}

std::shared_ptr<const BankPreview> previewOf(const QSignalSpy &spy, qsizetype index)
{
    return spy.at(index).at(0).value<std::shared_ptr<const BankPreview>>();
}

// Lets every worker finish and every result it sent arrive.
void settle()
{
    // The wait comes first: a result sent by a worker still running would miss the single pass of
    // processEvents.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

} // namespace

class tst_BankLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellsOnlyTheNewestRequest();
    void buildsOtherPointsAndFormatsFromWhatItRead();
    void saysWhyAFileCannotBeRead();
};

void tst_BankLoader::tellsOnlyTheNewestRequest()
{
    QTemporaryDir dir;
    BankLoader loader(writeBank(dir, "Вопрос? {=да ~нет}\n"));
    QSignalSpy finished(&loader, &BankLoader::finished);
    loader.request(BankFormat::Gift, withPoints(1));
    loader.request(std::nullopt, withPoints(5));
    QTRY_COMPARE(finished.count(), 1);
    // One signal has come by now; a late result of the first request would turn up here and make
    // the count 2.
    settle();
    QCOMPARE(finished.count(), 1);
    const auto preview = previewOf(finished, 0);
    // The second request named no format, so Gift was found from the file itself.
    QCOMPARE(preview->format, BankFormat::Gift);
    QCOMPARE(preview->test.GetQuest(0).GetPoints(0), 5);
}

void tst_BankLoader::buildsOtherPointsAndFormatsFromWhatItRead()
{
    QTemporaryDir dir;
    const QString path = writeBank(dir, "Вопрос? {=да ~нет}\n\nЕщё? {=да ~нет}\n");
    BankLoader loader(path);
    QSignalSpy finished(&loader, &BankLoader::finished);
    loader.request(BankFormat::Gift, {});
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(previewOf(finished, 0)->test.QuestCount(), 2);

    // Nothing is read from the file again.
    QVERIFY(QFile::remove(path));
    loader.request(BankFormat::Gift, withPoints(3));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(previewOf(finished, 1)->test.GetQuest(1).GetPoints(0), 3);
    QCOMPARE(previewOf(finished, 1)->report.taken, 2);
    loader.request(BankFormat::PlainText, {});
    QTRY_COMPARE(finished.count(), 3);
    QCOMPARE(previewOf(finished, 2)->format, BankFormat::PlainText);
    // Read as plain text, the same bytes hold no question, yet the loader still reports finished
    // and not a failure.
    QCOMPARE(previewOf(finished, 2)->test.QuestCount(), 0);
}

void tst_BankLoader::saysWhyAFileCannotBeRead()
{
    QTemporaryDir dir;
    BankLoader loader(dir.filePath(u"missing.gift"_s));
    QSignalSpy failed(&loader, &BankLoader::failed);
    loader.request(std::nullopt, {});
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().startsWith(u"Не могу открыть файл «"_s));
}

QTEST_GUILESS_MAIN(tst_BankLoader)
#include "tst_bankloader.moc"
