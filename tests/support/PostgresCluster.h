#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>

class QSqlDatabase;

// A throwaway PostgreSQL cluster of the test's own: initdb in a temporary folder, the server on a
// free loopback port, every login trusted, stopped and removed at the end. As root, the cluster
// runs under "nobody", since the server refuses to run as root. When no server can be had, isValid()
// is false and whyNot() says why, for the test's skip.
class PostgresCluster
{
public:
    PostgresCluster();
    ~PostgresCluster();

    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    bool isValid() const { return m_whyNot.isEmpty(); }
    const QString &whyNot() const { return m_whyNot; }
    quint16 port() const { return m_port; }
    bool isRunning() const { return m_running; }

    // Stops the server and starts it again on the same port; both wait until it is done.
    bool stop();
    bool start();

    // Runs one statement as the superuser in `database`; false with the reason logged.
    bool execute(const QString &statement, const QString &database = QStringLiteral("postgres"));
    // The first value of the first row of a query run as the superuser.
    QVariant value(const QString &query, const QString &database = QStringLiteral("postgres"));

private:
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    QString dataDir() const;
    void asSuperuser(const QString &database, const std::function<void(QSqlDatabase &)> &use);

    QTemporaryDir m_root;
    QString m_binDir;
    QString m_runAs; // the account the server runs under; empty: this one
    quint16 m_port = 0;
    bool m_running = false;
    QString m_whyNot;
};
