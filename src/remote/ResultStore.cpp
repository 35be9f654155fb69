#include "ResultStore.h"

#include "RemoteProtocol.h"
#include "ResultRecovery.h"

#include <QDir>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

StoredResult storeNow(const QByteArray &body, const ResultStore::FileNamer &fileName)
{
    StoredResult stored;
    TozmTest results;
    stored.readCode = decodeResults(body, results);
    if (stored.readCode != rcOk)
        return stored;
    stored.testName = results.TestName();
    stored.path = fileName(stored.testName);
    results.setFileName(stored.path);
    ResultWrite write = saveResultWithRecovery(results, stored.path);
    stored.writeCode = write.outcome.code;
    stored.error = std::move(write.outcome.error);
    stored.recoveryCopy = std::move(write.recoveryCopy);
    return stored;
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
    m_pool.start([this, body, fileName = std::move(fileName), done = std::move(done)] {
        StoredResult stored = storeNow(body, fileName);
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
