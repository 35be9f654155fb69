/*
 * Brings up a private PostgreSQL server and talks to it over short-lived connections. The
 * constructor works through its needs in order, from the server programs to the start, and the
 * first that fails leaves its reason in m_whyNot. Commands go through run(), which switches
 * account when m_runAs is set; SQL goes through asSuperuser(), which opens a connection for one
 * callback and then removes it. The constructor picks m_port and later starts reuse it, while
 * m_running follows the outcome of start() and stop().
 */
#include "PostgresCluster.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtDebug>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The newest server that Debian's postgresql packages installed.
QString serverBinDir()
{
    const QDir versions(u"/usr/lib/postgresql"_s);
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, highest first: 16 comes before 9, which text order would reverse.
    std::sort(
        found.begin(), found.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : found) {
        const QString bin = versions.filePath(version + u"/bin"_s);
        if (QFileInfo(bin + u"/initdb"_s).isExecutable() && QFileInfo(bin + u"/pg_ctl"_s).isExecutable())
            return bin;
    }
    return {};
}

quint16 freePort()
{
    // Port 0 lets the system pick; the probe closes on return, which frees the port for the
    // server.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return u"test-cluster-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

PostgresCluster::PostgresCluster() : m_binDir(serverBinDir())
{
    if (m_binDir.isEmpty()) {
        m_whyNot = u"no PostgreSQL server in /usr/lib/postgresql (package postgresql)"_s;
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s)) {
        m_whyNot = u"no QPSQL driver (package libqt6sql6-psql)"_s;
        return;
    }
    if (!m_root.isValid()) {
        m_whyNot = u"no temporary folder"_s;
        return;
    }
    if (geteuid() == 0) {
        m_runAs = u"nobody"_s;
        // QTemporaryDir opens its folder to the owner only, so nobody must own it before initdb
        // can write there.
        if (!run(u"chown"_s, { m_runAs, m_root.path() })) {
            m_whyNot = u"cannot give the cluster's folder to nobody"_s;
            return;
        }
    }
    QString output;
    if (!run(m_binDir + u"/initdb"_s,
            { u"-D"_s, dataDir(), u"-U"_s, u"postgres"_s, u"-A"_s, u"trust"_s, u"-E"_s, u"UTF8"_s,
                u"--locale=C"_s, u"--no-sync"_s },
            &output)) {
        m_whyNot = u"initdb failed: "_s + output;
        return;
    }
    // A port found free may be taken before the server binds it: then another one is tried.
    for (int attempt = 0; attempt < 5 && !m_running; ++attempt) {
        m_port = freePort();
        start();
    }
    if (!m_running)
        m_whyNot = u"the PostgreSQL server did not start; see "_s + m_root.filePath(u"server.log"_s);
}

PostgresCluster::~PostgresCluster()
{
    // Stopped here, before m_root's destructor deletes the data folder.
    if (m_running)
        stop();
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(u"test-cluster-"_s))
            QSqlDatabase::removeDatabase(name);
    }
}

QString PostgresCluster::dataDir() const
{
    return m_root.filePath(u"data"_s);
}

bool PostgresCluster::run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // chown keeps the current account, since nobody could not take over root's folder.
    if (m_runAs.isEmpty() || program == u"chown"_s)
        process.start(program, arguments);
    else
        process.start(u"runuser"_s, QStringList { u"-u"_s, m_runAs, u"--"_s, program } + arguments);
    // Two minutes is longer than the 60 seconds start() gives pg_ctl, so pg_ctl can report a slow
    // start itself.
    const bool finished = process.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PostgresCluster::start()
{
    // The socket goes into the cluster's folder, where the server's account can write. Doing
    // without fsync risks only data that is thrown away anyway.
    const QString options
        = u"-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off"_s.arg(m_port).arg(m_root.path());
    m_running = run(m_binDir + u"/pg_ctl"_s,
        { u"-D"_s, dataDir(), u"-l"_s, m_root.filePath(u"server.log"_s), u"-w"_s, u"-t"_s, u"60"_s, u"-o"_s,
            options, u"start"_s });
    return m_running;
}

bool PostgresCluster::stop()
{
    const bool stopped
        = run(m_binDir + u"/pg_ctl"_s, { u"-D"_s, dataDir(), u"-w"_s, u"-m"_s, u"fast"_s, u"stop"_s });
    // After a failed stop the server still counts as running, so the destructor tries again.
    m_running = !stopped;
    return stopped;
}

void PostgresCluster::asSuperuser(const QString &database, const std::function<void(QSqlDatabase &)> &use)
{
    const QString name = nextConnectionName();
    {
        // The handle lives in an inner block because removeDatabase() needs every handle and query
        // on the connection gone first. `use` must not keep a copy.
        QSqlDatabase connection = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        connection.setHostName(u"127.0.0.1"_s);
        connection.setPort(m_port);
        connection.setDatabaseName(database);
        connection.setUserName(u"postgres"_s);
        // When open() fails, `use` is not called: execute() then gives false and value() an
        // invalid QVariant.
        if (connection.open())
            use(connection);
        else
            qWarning() << connection.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
}

bool PostgresCluster::execute(const QString &statement, const QString &database)
{
    bool done = false;
    asSuperuser(database, [&](QSqlDatabase &connection) {
        QSqlQuery query(connection);
        done = query.exec(statement);
        if (!done)
            qWarning() << statement << query.lastError().text();
    });
    return done;
}

QVariant PostgresCluster::value(const QString &query, const QString &database)
{
    QVariant result;
    asSuperuser(database, [&](QSqlDatabase &connection) {
        QSqlQuery select(connection);
        if (select.exec(query) && select.next())
            result = select.value(0);
        else
            qWarning() << query << select.lastError().text();
    });
    return result;
}
