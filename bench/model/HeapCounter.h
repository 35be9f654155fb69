#pragma once

#include <QtGlobal>

// Counts the bytes held on the heap by the whole process, Qt included, by standing in for the C
// library's allocation functions; used to measure the peak memory of one operation.
namespace HeapCounter {

qint64 currentBytes();

// Starts a new peak from what is held now.
void resetPeak();
qint64 peakBytes();

} // namespace HeapCounter
