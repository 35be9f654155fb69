/*
 * Reads the steady clock, which changes of the system's time leave alone.
 */
#include "SocketData.h"

TMoment SteadyNow()
{
    return std::chrono::steady_clock::now();
}
