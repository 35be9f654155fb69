/*
 * Stores returned results on a pool thread and reports each outcome to its caller. The two public
 * calls wrap their work in a closure, which run() queues and whose StoredResult it posts back to
 * the object's thread. The work decodes the body, puts the accepted name in and writes the file; a
 * delivery must also pass its claim between reading and writing. The StoredResult gathers what
 * every step gave, and the two functions at the end turn it into text for the teacher.
 */
#include "ResultStore.h"

#include "FileFailure.h"
#include "RemoteProtocol.h"
#include "ResultRecovery.h"

#include <QCryptographicHash>
#include <QDir>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The name inside the result has to be read into sentName before setStudName replaces it, and the
// path is asked for last, right before the file is written.
void write(TozmTest &results, StoredResult &stored, const QByteArray &acceptedName,
    const ResultStore::FileNamer &fileName, bool late = false)
{
    stored.testName = results.TestName();
    stored.sentName = results.StudName();
    // The result is the accepted student's, whatever name it carries inside.
    results.setStudName(acceptedName);
    stored.path = fileName(stored.testName);
    results.setFileName(stored.path);
    ResultWrite write = saveResultWithRecovery(results, stored.path, late);
    stored.writeCode = write.outcome.code;
    stored.error = std::move(write.outcome.error);
    stored.reason = std::move(write.reason);
    stored.recoveryCopy = std::move(write.recoveryCopy);
}

} // namespace

ResultStore::ResultStore(QObject *parent) : QObject(parent)
{
    // With one thread the file of one result is finished before the next asks for its name.
    m_pool.setMaxThreadCount(1);
}

ResultStore::~ResultStore()
{
    // A queued task still uses this object to post its outcome, so the object must outlive the
    // last task.
    m_pool.waitForDone();
}

QByteArray ResultStore::deliveryKey(
    const QByteArray &acceptedName, const QByteArray &deliveryId, const QByteArray &body)
{
    // The tag after the zero byte keeps the two kinds of key apart: an id of 7 from Ann gives Ann,
    // a zero byte and id7, which no digest key can equal.
    if (!deliveryId.isEmpty())
        return acceptedName + '\0' + "id" + deliveryId;
    // BLAKE2b: a cryptographic digest four times as fast here as SHA-256 on a result of 50 MB.
    return acceptedName + '\0' + "bytes" + QCryptographicHash::hash(body, QCryptographicHash::Blake2b_256);
}

void ResultStore::store(const QByteArray &acceptedName, const QByteArray &body, FileNamer fileName, Done done)
{
    run(
        [acceptedName, body, fileName = std::move(fileName)] {
            StoredResult stored;
            TozmTest results;
            stored.readCode = decodeResults(body, results);
            if (stored.readCode == rcOk)
                write(results, stored, acceptedName, fileName);
            return stored;
        },
        std::move(done));
}

void ResultStore::storeDelivery(const QByteArray &acceptedName, const QByteArray &body, bool late,
    Claim claim, FileNamer fileName, Done done)
{
    run(
        [acceptedName, body, late, claim = std::move(claim), fileName = std::move(fileName)] {
            StoredResult stored;
            TozmTest results;
            QByteArray deliveryId;
            stored.readCode = decodeResults(body, results, &deliveryId);
            if (stored.readCode != rcOk)
                return stored;
            // The key has to wait for the decoding, which is what brings the delivery id out of
            // the body.
            stored.deliveryKey = deliveryKey(acceptedName, deliveryId, body);
            // Claimed only once the body has been read, so an unreadable delivery leaves its key
            // free for another try.
            if (!claim(stored.deliveryKey, !deliveryId.isEmpty())) {
                stored.repeated = true;
                return stored;
            }
            write(results, stored, acceptedName, fileName, late);
            return stored;
        },
        std::move(done));
}

void ResultStore::run(std::function<StoredResult()> work, Done done)
{
    m_pool.start([this, work = std::move(work), done = std::move(done)] {
        StoredResult stored = work();
        // Queued, so that done runs from the event loop of this object's thread and not here on
        // the pool's.
        QMetaObject::invokeMethod(
            this, [done, stored = std::move(stored)] { done(stored); }, Qt::QueuedConnection);
    });
}

QString recoveryNote(const StoredResult &stored)
{
    if (stored.recoveryCopy.isEmpty())
        return u"Резервную копию результатов записать тоже не удалось."_s;
    return u"Результаты сохранены в резервной копии:\r"_s + QDir::toNativeSeparators(stored.recoveryCopy);
}

QString unwritableMessage(const StoredResult &stored)
{
    QString text = u"Не могу записать результаты"_s;
    // Without a known reason the colon is left out too, and the sentence ends at the line break.
    if (const QString reason = russianSystemReason(stored.reason); !reason.isEmpty())
        text += u": "_s + reason;
    return text + u'\r' + recoveryNote(stored);
}
