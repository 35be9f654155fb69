#pragma once

#include "UGenOzmel.h"

class QBuffer;
class QIODevice;

// The byte layout shared by test files and the wire. The two forms differ only in a string's
// bytes: scrambled in files, plain on the wire.
enum class StringForm { Scrambled, Plain };

// Scrambles or unscrambles (the operation is its own inverse) the bytes of one string.
void scrambleString(char *bytes, qsizetype size);

// Writes the whole test at the device's position. Gives false when the device does not take every
// byte, or when the test has more questions, or a question more variants, than the layout counts
// (MaxQuestions, MaxVariants); in that case nothing is written.
bool writeTest(const TozmTest &test, QIODevice &device, StringForm form);
// Appends the test's wire form to an open buffer. The loader and the editor keep every test within
// the counts of the layout, and a buffer takes every byte, so this always writes.
void writeTestToBuffer(const TozmTest &test, QBuffer &buffer);

// Reads a test from the device's position into `test`, which must be empty. On rcLoadError the
// test keeps what had been read, the partly read question included. A sequential device (a pipe,
// a socket) is read to its end, since it cannot say how much of it the test takes.
TResultCode readTest(TozmTest &test, QIODevice &device, StringForm form);
