#include "ResultStore.h"

#include "RemoteProtocol.h"
#include "ResultRecovery.h"

#include <QDir>
#include <exception>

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
    results.SetFileName(stored.path);
    try {
        stored.writeCode = results.SaveToFile(stored.path);
    } catch (const TestFileError &error) {
        stored.error = error.message();
    } catch (const std::exception &error) {
        stored.error = QString::fromUtf8(error.what());
    }
    if (!stored.written())
        stored.recoveryCopy = SaveResultRecoveryCopy(results, stored.path);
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
