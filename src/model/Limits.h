#pragma once

#include <chrono>

// What a test file, a result and the student protocol can hold. Every field, check and message
// takes its bound from here, so that no two parts of the system disagree on one.

// Questions in a test and variants in a question: the file counts both in 16 bits.
inline constexpr int MaxQuestions = 0xFFFF;
inline constexpr int MaxVariants = 0xFFFF;

// The points of one variant: the file keeps 16 bits without a sign.
inline constexpr int MaxVariantPoints = 0xFFFF;

// A time limit is a 16-bit count of seconds, 0 meaning none, in tests, results and the start
// message; the longest whole number of minutes within it is 1092.
inline constexpr int MaxTimeLimitSeconds = 0xFFFF;
inline constexpr int MaxTimeLimitMinutes = MaxTimeLimitSeconds / 60;

// The characters of a student's name: the name message counts them in one byte, and a browser
// student's name is held to the same length.
inline constexpr int MaxNameCharacters = 255;

// How long after a student's limit (extra time included) a result still counts as in time: it may
// have been sent at the last second and spent a moment on the network.
inline constexpr std::chrono::seconds LatenessGrace { 30 };
