/*
 * Reads and writes the school server's address, login and SSL mode in the program's settings.
 * read() starts from the struct's defaults and replaces the port and the mode only with values
 * that pass a check; the texts are just trimmed. write() stores the fields as they are.
 */
#include "SchoolServerSettings.h"

#include <QSettings>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

const QString groupName = u"SchoolStore"_s;
const QString hostKey = u"Host"_s;
const QString portKey = u"Port"_s;
const QString databaseKey = u"Database"_s;
const QString userKey = u"User"_s;
const QString sslModeKey = u"SslMode"_s;

bool knownSslMode(const QString &mode)
{
    // The match is exact: "Require" is not known, so read() keeps "prefer".
    return std::find(std::begin(SslModes), std::end(SslModes), mode) != std::end(SslModes);
}

} // namespace

SchoolServerSettings SchoolServerSettings::read()
{
    QSettings store(u"tez"_s, u"ozmel"_s);
    store.beginGroup(groupName);
    SchoolServerSettings settings;
    settings.host = store.value(hostKey).toString().trimmed();
    bool valid = false;
    // Text that is not a number leaves `valid` false. Such a value, or one out of range like
    // 70000, leaves the port at 5432.
    const int port = store.value(portKey).toString().toInt(&valid);
    if (valid && port > 0 && port <= 65535)
        settings.port = port;
    settings.database = store.value(databaseKey).toString().trimmed();
    settings.user = store.value(userKey).toString().trimmed();
    const QString sslMode = store.value(sslModeKey).toString().trimmed();
    if (knownSslMode(sslMode))
        settings.sslMode = sslMode;
    return settings;
}

bool SchoolServerSettings::write() const
{
    QSettings store(u"tez"_s, u"ozmel"_s);
    store.beginGroup(groupName);
    store.setValue(hostKey, host);
    store.setValue(portKey, QString::number(port));
    store.setValue(databaseKey, database);
    store.setValue(userKey, user);
    store.setValue(sslModeKey, sslMode);
    store.endGroup();
    // setValue may only hold the values in memory; sync() writes them out, so that status() can
    // tell whether it worked.
    store.sync();
    return store.status() == QSettings::NoError;
}
