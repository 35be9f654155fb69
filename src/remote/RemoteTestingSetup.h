#pragma once

#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QHostAddress>
#include <optional>

// Where the remote testing window listens and what "now" is. Tests listen on a free loopback port
// with a clock of their own, and drive the two timers' handlers themselves.
struct RemoteTestingSetup
{
    QHostAddress address = QHostAddress::Any;
    quint16 port = RemotePort;
    Clock clock = steadyNow;
    // The port of the web server for students in a browser; nothing takes the teacher's setting.
    std::optional<quint16> webPort;
};
