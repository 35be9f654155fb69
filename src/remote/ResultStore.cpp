#include "ResultStore.h"

#include "RemoteProtocol.h"
#include "ResultRecovery.h"

#include <QCryptographicHash>
#include <QDir>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

StoredResult storeNow(const QByteArray &body, const ResultStore::FileNamer &fileName, bool late = false)
{
    StoredResult stored;
    TozmTest results;
    stored.readCode = decodeResults(body, results);
    if (stored.readCode != rcOk)
        return stored;
    stored.testName = results.TestName();
    stored.path = fileName(stored.testName);
    results.setFileName(stored.path);
    ResultWrite write = saveResultWithRecovery(results, stored.path, late);
    stored.writeCode = write.outcome.code;
    stored.error = std::move(write.outcome.error);
    stored.recoveryCopy = std::move(write.recoveryCopy);
    return stored;
}

QByteArray deliveryKey(const QByteArray &sender, const QByteArray &body)
{
    // BLAKE2b: a cryptographic digest four times as fast here as SHA-256 on a result of 50 MB.
    return sender + '\0' + QCryptographicHash::hash(body, QCryptographicHash::Blake2b_256);
}

} // namespace

ResultStore::ResultStore(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

ResultStore::~ResultStore()
{
    m_pool.waitForDone();
}

void ResultStore::store(const QByteArray &body, FileNamer fileName, Done done)
{
    run([body, fileName = std::move(fileName)] { return storeNow(body, fileName); }, std::move(done));
}

void ResultStore::storeDelivery(const QByteArray &sender, const QByteArray &body, bool late,
    StoredBefore storedBefore, FileNamer fileName, Done done)
{
    run(
        [sender, body, late, storedBefore = std::move(storedBefore), fileName = std::move(fileName)] {
            const QByteArray key = deliveryKey(sender, body);
            StoredResult stored;
            if (storedBefore(key))
                stored.repeated = true;
            else
                stored = storeNow(body, fileName, late);
            stored.deliveryKey = key;
            return stored;
        },
        std::move(done));
}

void ResultStore::run(std::function<StoredResult()> work, Done done)
{
    m_pool.start([this, work = std::move(work), done = std::move(done)] {
        StoredResult stored = work();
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
