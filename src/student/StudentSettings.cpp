/*
 * Remembers the last joined server address and port between runs through QSettings.
 */
#include "StudentSettings.h"

#include "RemoteProtocol.h"

using namespace Qt::StringLiterals;

StudentSettings::StudentSettings() : m_store(u"tez"_s, u"ozmel-student"_s) { }

QString StudentSettings::server() const
{
    return m_store.value(u"server"_s).toString();
}

quint16 StudentSettings::port() const
{
    const int port = m_store.value(u"port"_s, RemotePort).toInt();
    // Text stored as the port reads as 0 and 70000 exceeds 65535; both give RemotePort.
    return port > 0 && port <= 0xFFFF ? quint16(port) : RemotePort;
}

void StudentSettings::writeServer(const QString &server, quint16 port)
{
    m_store.setValue(u"server"_s, server);
    m_store.setValue(u"port"_s, port);
}
