/*
 * Reads the monotonic clock on which Moment values are measured.
 */
#include "SteadyClock.h"

Moment steadyNow()
{
    return std::chrono::steady_clock::now();
}
