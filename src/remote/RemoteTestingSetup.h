#pragma once

#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QHostAddress>

// Where the remote testing window listens and what "now" is. Tests listen on a free loopback port
// with a clock of their own, and drive the two timers' handlers themselves.
struct RemoteTestingSetup
{
    QHostAddress address = QHostAddress::Any;
    quint16 port = RemotePort;
    Clock clock = steadyNow;
};
