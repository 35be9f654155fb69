/*
 * Reads stored results from the table ozmel_deliveries and turns them into journal records, newest
 * first and a page at a time. start() puts a SchoolPager on m_thread; its readAll() runs the paged
 * query, parses each page in parallel and reports by signals that SchoolSource passes on.
 * fetchResultFile() works apart from this, on a pool thread with its own connection, and writes
 * one result to a local file. The flag m_cancelled, shared with the pager, lets the destructor
 * stop the paging between two pages.
 */
#include "SchoolSource.h"

#include "SchoolServer.h"
#include "TestLayout.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The first page fills the first screen at once; later pages are larger, fewer round trips.
constexpr int FirstPageRows = 200;
constexpr int PageRows = 2000;

// The rows the filters select; only the filters in use are in the statement, so that the server
// plans each shape of query for what it asks.
QString selectionOf(const SchoolJournalQuery &query)
{
    // The constant condition lets each filter be added as " AND ..." without knowing whether it is
    // the first.
    QString selection = u" FROM ozmel_deliveries WHERE true"_s;
    // strpos() looks for the text literally and minds the case, so "%" and "_" typed by the user
    // have no special meaning, as they would with LIKE.
    if (!query.test.isEmpty())
        selection += u" AND strpos(test, ?) > 0"_s;
    if (!query.student.isEmpty())
        selection += u" AND strpos(student, ?) > 0"_s;
    if (!query.computer.isEmpty())
        selection += u" AND strpos(computer, ?) > 0"_s;
    // The period includes its start and excludes its end: from one midnight to the next is exactly
    // one day, and a row stored at the second midnight belongs to the following day.
    if (query.from.isValid())
        selection += u" AND stored_at >= ?"_s;
    if (query.until.isValid())
        selection += u" AND stored_at < ?"_s;
    return selection;
}

// Placeholders are filled by position, so the order and the conditions here must match
// selectionOf(). With only the student and the end time set, the statement has two placeholders,
// and the student is bound first. Callers add their own values afterwards, because their
// placeholders follow the filters.
void bindFilters(QSqlQuery &statement, const SchoolJournalQuery &query)
{
    for (const QString &text : { query.test, query.student, query.computer }) {
        if (!text.isEmpty())
            statement.addBindValue(text);
    }
    for (const QDateTime &time : { query.from, query.until }) {
        if (time.isValid())
            statement.addBindValue(time.toUTC());
    }
}

// A row copied out of the query, so that the statement can be finished and the rows parsed on
// other threads.
struct StoredResult
{
    QString key;
    QDateTime storedAt;
    QString fileName;
    QByteArray bytes;
};

// Runs on several pool threads at once, so it touches nothing but its argument and its locals. A
// result that does not load still gives a record, with the message in `failure`, and so keeps its
// place in the journal.
ResultRecord recordOfStored(const StoredResult &stored)
{
    TozmTest result;
    QBuffer buffer;
    // The data is set before opening, since QBuffer ignores setData() while it is open.
    buffer.setData(stored.bytes);
    buffer.open(QIODevice::ReadOnly);
    ResultRecord record;
    if (const TResultCode code = readTest(result, buffer, StringForm::Scrambled); code != rcOk)
        record.failure = ResultMessages.at(code).toString();
    else if (!isResult(result))
        record.failure = notAResultMessage.toString();
    else
        record = recordOf(result);
    // Set after the branches, because the assignment from recordOf() replaces the whole record;
    // this way failed records get their path and date too.
    record.filePath = schoolRecordPath(stored.key, stored.fileName);
    record.fileDate = stored.storedAt.toLocalTime();
    return record;
}

} // namespace

// The key comes first because fetchResultFile() takes it back as the part before the first slash:
// "k7/a.ozr" gives "k7". A key must therefore hold no slash, while the file name may.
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

    // Each way out emits either failed() or finished(), once; a cancelled reading ends with
    // finished(). When no row matches, finished() is the only signal.
    void readAll()
    {
        SchoolServer server(m_settings);
        if (!server.open()) {
            Q_EMIT failed(server.errorMessage());
            return;
        }
        // The newest first. A page goes on after the last row of the one before: the time as the
        // server writes it, to the microsecond, and the key for rows of the same time.
        const QString columns
            = u"SELECT delivery_key, stored_at, file_name, result_file, stored_at::text AS after_time"_s;
        const QString order = u" ORDER BY stored_at DESC, delivery_key DESC LIMIT ?"_s;
        QSqlQuery first(server.database());
        QSqlQuery next(server.database());
        first.setForwardOnly(true);
        next.setForwardOnly(true);
        // The row comparison takes an earlier time, or the same time with a smaller key, which
        // agrees with both columns sorted descending. After the row (10:00, "m") come (10:00, "k")
        // and (09:59, "z"), but not (10:00, "p"). The first page has no row to start after, hence
        // the separate statement.
        if (!first.prepare(columns + selectionOf(m_query) + order)
            || !next.prepare(columns + selectionOf(m_query)
                + u" AND (stored_at, delivery_key) < (?::timestamptz, ?)"_s + order)) {
            Q_EMIT failed(schoolErrorMessage(first.lastError(), m_settings));
            return;
        }
        QString afterTime;
        QString afterKey;
        int done = 0;
        // Negative until the rows have been counted.
        int total = -1;
        int rows = FirstPageRows;
        // Kept for all pages, so a text repeated on a later page is shared as well. It is used on
        // this thread alone, which is why sharing waits until the parallel parsing is over.
        TextPool pool;
        while (!*m_cancelled) {
            QSqlQuery &page = afterKey.isEmpty() ? first : next;
            // Values go in the order of the placeholders: the filters, then the last row's time
            // and key, then the limit.
            bindFilters(page, m_query);
            if (!afterKey.isEmpty()) {
                page.addBindValue(afterTime);
                page.addBindValue(afterKey);
            }
            page.addBindValue(rows);
            if (!page.exec()) {
                Q_EMIT failed(schoolErrorMessage(page.lastError(), m_settings));
                return;
            }
            QList<StoredResult> stored;
            while (page.next()) {
                stored.append({ page.value(0).toString(), page.value(1).toDateTime(),
                    page.value(2).toString(), page.value(3).toByteArray() });
                // Kept as text because QDateTime stops at milliseconds: a last row at .000700
                // would become .000, and a row at .000400, still to come, would be skipped.
                afterTime = page.value(4).toString();
            }
            // Releases the rows but keeps the statement prepared for the next page; count() may
            // use the same connection meanwhile.
            page.finish();
            // Happens after a full page that was also the last, as when exactly 200 rows match.
            if (stored.isEmpty())
                break;
            afterKey = stored.last().key;
            // Waits for the whole page and keeps the order of the rows, so the records stay newest
            // first.
            QList<ResultRecord> records = QtConcurrent::blockingMapped(stored, recordOfStored);
            for (ResultRecord &record : records)
                shareTexts(record, pool);
            done += int(records.size());
            Q_EMIT pageRead(records);
            // Counted after the first page, which is then on screen already.
            if (total < 0)
                total = stored.size() < rows ? done : count(server);
            // Still negative only when count() failed and has already emitted failed(); finished()
            // must not follow it.
            if (total < 0)
                return;
            // Rows may come or go on the server between the count and the later pages, so `done`
            // can pass the counted total; the larger of the two is shown.
            Q_EMIT progressed(done, std::max(total, done));
            // A page shorter than asked for is the last. With 450 rows, the first page brings 200,
            // the second asks for 2000 and gets 250, and no third query is made.
            if (stored.size() < rows)
                break;
            rows = PageRows;
        }
        Q_EMIT finished();
    }

Q_SIGNALS:
    void pageRead(const QList<ResultRecord> &records);
    void progressed(int done, int total);
    void failed(const QString &message);
    void finished();

private:
    // How many rows the query selects; -1 after a failure, which has been reported.
    int count(SchoolServer &server)
    {
        // Uses the pager's connection, so it belongs on the same thread. The statement has the
        // filters but no starting row, so it counts the whole selection, the first page included.
        QSqlQuery statement(server.database());
        if (!statement.prepare(u"SELECT count(*)"_s + selectionOf(m_query))) {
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
    // The watcher answers on the source's own thread; a fetch ends in one of the two signals, told
    // apart by whether `error` is empty.
    connect(&m_fetch, &QFutureWatcher<Fetched>::finished, this, [this] {
        const Fetched fetched = m_fetch.result();
        if (fetched.error.isEmpty())
            Q_EMIT resultFileReady(fetched.recordPath, fetched.localPath);
        else
            Q_EMIT resultFileFailed(fetched.error);
    });
}

// The task captures copies and never the source itself, which may be destroyed while the task is
// running. It opens its own connection because a Qt database connection may be used only on the
// thread that made it.
void SchoolSource::fetchResultFile(const QString &recordPath)
{
    // A request still under way is left to end on its own: only the newest is answered.
    m_fetch.setFuture(QtConcurrent::run([settings = m_settings, recordPath, folder = m_files.path()] {
        Fetched fetched { recordPath, {}, {} };
        const QString key = recordPath.section(u'/', 0, 0);
        SchoolServer server(settings);
        if (!server.open()) {
            fetched.error = server.errorMessage();
            return fetched;
        }
        QSqlQuery query(server.database());
        query.setForwardOnly(true);
        if (!query.prepare(u"SELECT file_name, result_file FROM ozmel_deliveries WHERE delivery_key = ?"_s)) {
            fetched.error = schoolErrorMessage(query.lastError(), settings);
            return fetched;
        }
        query.addBindValue(key);
        if (!query.exec()) {
            fetched.error = schoolErrorMessage(query.lastError(), settings);
            return fetched;
        }
        if (!query.next()) {
            fetched.error = u"Этого результата больше нет на школьном сервере."_s;
            return fetched;
        }
        // Under the name the result file had, which the viewer shows, in a folder named by a digest
        // of its key: what the server holds never reaches outside the source's folder.
        QString fileName = QFileInfo(query.value(0).toString()).fileName();
        // QFileInfo has dropped any directories, so "a/b/x.ozr" is now "x.ozr" while "a/" is left
        // empty. The dot names mean directories and cannot be written as files.
        if (fileName.isEmpty() || fileName == u"."_s || fileName == u".."_s)
            fileName = u"result.ozr"_s;
        // The hexadecimal digest is a valid folder name whatever characters the key has. The same
        // key leads to the same folder, and equally named files of different deliveries stay
        // apart.
        const QString digest
            = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
        QSaveFile file(folder + u'/' + digest + u'/' + fileName);
        // A source gone meanwhile has taken its folder along: nothing is written then.
        const QDir root(folder);
        // The root is checked first because mkpath() would create it again along with the
        // subfolder. QSaveFile puts the file under its final name only at commit(), so a failed
        // write leaves no partial file there.
        if (!root.exists() || !root.mkpath(digest) || !file.open(QIODevice::WriteOnly)
            || file.write(query.value(1).toByteArray()) < 0 || !file.commit()) {
            fetched.error
                = u"Не могу записать результат со школьного сервера во временный файл «%1»: %2"_s.arg(
                    file.fileName(), file.errorString());
            return fetched;
        }
        fetched.localPath = file.fileName();
        return fetched;
    }));
}

SchoolSource::~SchoolSource()
{
    *m_cancelled = true;
    // quit() takes effect only when readAll() has returned to the event loop; the flag raised
    // before it makes that happen after the current page.
    m_thread.quit();
    // At most the page under way, or the connection's own time-out.
    m_thread.wait();
}

void SchoolSource::start()
{
    // The event loop goes on after the reading ends, until the destructor stops it, so a later
    // call does nothing. A call refused for missing settings starts no thread and can be repeated.
    if (m_thread.isRunning())
        return;
    if (!m_settings.configured()) {
        Q_EMIT failed(u"Школьный сервер не задан: укажите его в главном окне, Файл → Школьный сервер…"_s);
        return;
    }
    // Created without a parent, since an object with a parent cannot be moved to another thread;
    // the thread's finished() signal deletes it instead.
    auto *pager = new SchoolPager(m_settings, m_query, m_cancelled);
    pager->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, pager, &QObject::deleteLater);
    connect(pager, &SchoolPager::pageRead, this, &JournalSource::recordsRead);
    connect(pager, &SchoolPager::progressed, this, &JournalSource::progress);
    // The flag is cleared before any signal goes out, so a slot already sees the reading as over.
    // After a failure readingFinished() comes first and the message second.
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
    // The pager lives on m_thread, so the call is queued and start() returns at once.
    QMetaObject::invokeMethod(pager, &SchoolPager::readAll);
}

#include "SchoolSource.moc"
