#include "SchoolSource.h"

#include "SchoolServer.h"
#include "TestLayout.h"

#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtConcurrent/QtConcurrentMap>

using namespace Qt::StringLiterals;

namespace {

// The first page fills the first screen at once; later pages are larger, fewer round trips.
constexpr int FirstPageRows = 200;
constexpr int PageRows = 2000;

// The filters and the place after the last row read, the same for the count and every page.
const QString Selection = u" FROM ozmel_deliveries"
                          u" WHERE strpos(test, ?) > 0 AND strpos(student, ?) > 0 AND strpos(computer, ?) > 0"
                          u" AND stored_at >= coalesce(?::timestamptz, '-infinity')"
                          u" AND stored_at < coalesce(?::timestamptz, 'infinity')"_s;

QVariant timeOrNull(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toUTC()) : QVariant(QMetaType::fromType<QDateTime>());
}

void bindFilters(QSqlQuery &statement, const SchoolJournalQuery &query)
{
    statement.addBindValue(query.test);
    statement.addBindValue(query.student);
    statement.addBindValue(query.computer);
    statement.addBindValue(timeOrNull(query.from));
    statement.addBindValue(timeOrNull(query.until));
}

struct StoredResult
{
    QString key;
    QDateTime storedAt;
    QString fileName;
    QByteArray bytes;
};

ResultRecord recordOfStored(const StoredResult &stored)
{
    TozmTest result;
    QBuffer buffer;
    buffer.setData(stored.bytes);
    buffer.open(QIODevice::ReadOnly);
    ResultRecord record;
    if (const TResultCode code = readTest(result, buffer, StringForm::Scrambled); code != rcOk)
        record.failure = ResultMessages.at(code).toString();
    else if (!isResult(result))
        record.failure = notAResultMessage.toString();
    else
        record = recordOf(result);
    record.filePath = schoolRecordPath(stored.key, stored.fileName);
    record.fileDate = stored.storedAt.toLocalTime();
    return record;
}

} // namespace

QString schoolRecordPath(const QString &deliveryKey, const QString &fileName)
{
    return u"%1/%2"_s.arg(deliveryKey, fileName);
}

// Reads on the source's thread and hands each page over as it is parsed.
class SchoolPager : public QObject
{
    Q_OBJECT

public:
    SchoolPager(const SchoolServerSettings &settings, const SchoolJournalQuery &query,
        std::shared_ptr<std::atomic_bool> cancelled)
        : m_settings(settings), m_query(query), m_cancelled(std::move(cancelled))
    {
    }

    void readAll()
    {
        SchoolServer server(m_settings);
        if (!server.open()) {
            Q_EMIT failed(server.errorMessage());
            return;
        }
        QSqlQuery page(server.database());
        page.setForwardOnly(true);
        if (!page.prepare(u"SELECT delivery_key, stored_at, file_name, result_file"_s + Selection
                + u" AND (stored_at, delivery_key) > (coalesce(?::timestamptz, '-infinity'), ?)"
                  u" ORDER BY stored_at, delivery_key LIMIT ?"_s)) {
            Q_EMIT failed(schoolErrorMessage(page.lastError(), m_settings));
            return;
        }
        QDateTime afterTime;
        QString afterKey;
        int done = 0;
        int total = -1;
        int rows = FirstPageRows;
        TextPool pool;
        while (!*m_cancelled) {
            bindFilters(page, m_query);
            page.addBindValue(timeOrNull(afterTime));
            page.addBindValue(afterKey);
            page.addBindValue(rows);
            if (!page.exec()) {
                Q_EMIT failed(schoolErrorMessage(page.lastError(), m_settings));
                return;
            }
            QList<StoredResult> stored;
            while (page.next()) {
                stored.append({ page.value(0).toString(), page.value(1).toDateTime(),
                    page.value(2).toString(), page.value(3).toByteArray() });
            }
            page.finish();
            if (stored.isEmpty())
                break;
            afterKey = stored.last().key;
            afterTime = stored.last().storedAt;
            QList<ResultRecord> records = QtConcurrent::blockingMapped(stored, recordOfStored);
            for (ResultRecord &record : records)
                shareTexts(record, pool);
            done += int(records.size());
            if (total < 0)
                total = stored.size() < rows ? done : count(server);
            if (total < 0)
                return;
            Q_EMIT pageRead(records, done, std::max(total, done));
            if (stored.size() < rows)
                break;
            rows = PageRows;
        }
        Q_EMIT finished();
    }

Q_SIGNALS:
    void pageRead(const QList<ResultRecord> &records, int done, int total);
    void failed(const QString &message);
    void finished();

private:
    // How many rows the query selects; -1 after a failure, which has been reported.
    int count(SchoolServer &server)
    {
        QSqlQuery statement(server.database());
        if (!statement.prepare(u"SELECT count(*)"_s + Selection)) {
            Q_EMIT failed(schoolErrorMessage(statement.lastError(), m_settings));
            return -1;
        }
        bindFilters(statement, m_query);
        if (!statement.exec() || !statement.next()) {
            Q_EMIT failed(schoolErrorMessage(statement.lastError(), m_settings));
            return -1;
        }
        return statement.value(0).toInt();
    }

    SchoolServerSettings m_settings;
    SchoolJournalQuery m_query;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

SchoolSource::SchoolSource(
    const SchoolServerSettings &settings, const SchoolJournalQuery &query, QObject *parent)
    : JournalSource(parent),
      m_settings(settings),
      m_query(query),
      m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    m_thread.setObjectName(u"ozmel-school-journal"_s);
}

SchoolSource::~SchoolSource()
{
    *m_cancelled = true;
    m_thread.quit();
    // At most the page under way, or the connection's own time-out.
    m_thread.wait();
}

void SchoolSource::start()
{
    if (m_thread.isRunning())
        return;
    if (!m_settings.configured()) {
        Q_EMIT failed(u"Школьный сервер не задан: укажите его в главном окне, Файл → Школьный сервер…"_s);
        return;
    }
    auto *pager = new SchoolPager(m_settings, m_query, m_cancelled);
    pager->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, pager, &QObject::deleteLater);
    connect(
        pager, &SchoolPager::pageRead, this, [this](const QList<ResultRecord> &records, int done, int total) {
            Q_EMIT recordsRead(records);
            Q_EMIT progress(done, total);
        });
    const auto finish = [this] {
        m_reading = false;
        Q_EMIT readingFinished();
    };
    connect(pager, &SchoolPager::failed, this, [this, finish](const QString &message) {
        finish();
        Q_EMIT failed(message);
    });
    connect(pager, &SchoolPager::finished, this, finish);
    m_reading = true;
    m_thread.start();
    QMetaObject::invokeMethod(pager, &SchoolPager::readAll);
}

#include "SchoolSource.moc"
