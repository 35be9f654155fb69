#pragma once

#include <chrono>
#include <functional>

// Moments on a steady clock: how long a client has been silent, or how long a student has left,
// must not change when the wall clock is set.
using Moment = std::chrono::steady_clock::time_point;
using Clock = std::function<Moment()>;

Moment steadyNow();
