#pragma once

#include "SteadyClock.h"

#include <QByteArray>
#include <QtGlobal>

// What the server keeps for one connection: its place in connection order, whether it has been
// started, when it last gave a sign of life, and the frame being received.
//
// At a frame boundary Receiving is false, MsgReceived is 0 and Buffer is empty. Once a length has
// been read, Receiving is true and Buffer holds exactly the MsgReceived bytes of the body received
// so far, MsgReceived < MsgLength.
struct TSocketData
{
    qint32 ClientIndex = 0;
    bool Receiving = false;
    bool Started = false; // rmStart has been sent; never reset
    qint32 MsgLength = 0; // the length field of the frame being received: its code and payload
    qint32 MsgReceived = 0;
    Moment LastSeen {};
    QByteArray Buffer;
};
