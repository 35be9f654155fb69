#pragma once

#include "SchoolDelivery.h"
#include "SchoolServerSettings.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class QSqlError;

// One connection to the school results server, used on the thread that made it. Opening makes the
// schema current when the role may; every failure leaves a plain Russian message, and the next use
// connects afresh.
class SchoolServer
{
public:
    explicit SchoolServer(const SchoolServerSettings &settings);
    ~SchoolServer();

    SchoolServer(const SchoolServer &) = delete;
    SchoolServer &operator=(const SchoolServer &) = delete;

    // Connects, when not connected yet, and makes sure the schema is there.
    bool open();
    // Stores the deliveries in one transaction; a delivery the server has already is left as it is.
    // Gives how many were new, or nothing on a failure.
    std::optional<int> send(const QList<SchoolDelivery> &deliveries);

    // What `ozmel-tool school check` and the dialog's check report.
    struct Findings
    {
        QString serverVersion;
        int schemaVersion = 0;
        bool mayStore = false;
        bool mayRead = false;
        qint64 deliveries = 0;
    };
    // Connects without changing anything and says what it found; nothing when it cannot connect.
    std::optional<Findings> inspect();

    // The open connection, for reading results.
    QSqlDatabase database() const;
    const SchoolServerSettings &settings() const { return m_settings; }
    // Why the last operation failed.
    const QString &errorMessage() const { return m_error; }

private:
    bool connect();
    // The version of the schema on the server, 0 when it has none; nothing on an error.
    std::optional<int> schemaVersion();
    bool upgradeSchema();
    bool fail(const QSqlError &error);

    SchoolServerSettings m_settings;
    QString m_connectionName;
    QString m_error;
    bool m_schemaChecked = false;
    bool m_reconnect = false; // a failure may have broken the connection
};

// The teacher's message for an error of the server, its connection or its rights.
QString schoolErrorMessage(const QSqlError &error, const SchoolServerSettings &settings);
