/*
 * Wraps the C allocation functions around glibc's __libc_ entry points and keeps a running total
 * of usable block sizes. An allocation adds its size to the total and lifts the peak when the
 * total passes it, while a release takes the size off again. Both numbers are atomics, since any
 * thread may allocate, and HeapCounter reads them and sets the peak back to the current total.
 */
#include "HeapCounter.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

std::atomic<qint64> current { 0 };
std::atomic<qint64> peak { 0 };

void *counted(void *pointer)
{
    if (pointer) {
        const qint64 now = current += qint64(malloc_usable_size(pointer));
        qint64 highest = peak.load(std::memory_order_relaxed);
        // A failed exchange loads the stored peak into highest, so the loop ends once this total
        // is recorded or a larger one is found.
        while (now > highest && !peak.compare_exchange_weak(highest, now))
            ;
    }
    return pointer;
}

void released(void *pointer)
{
    if (pointer)
        current -= qint64(malloc_usable_size(pointer));
}

} // namespace

extern "C" {

void *malloc(size_t size) noexcept
{
    return counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size) noexcept
{
    return counted(__libc_calloc(count, size));
}

void *realloc(void *pointer, size_t size) noexcept
{
    // The old size must be read first, as the block may be gone after the call.
    const size_t previous = pointer ? malloc_usable_size(pointer) : 0;
    void *moved = __libc_realloc(pointer, size);
    // A failed realloc keeps the old block, so its bytes stay counted.
    if (moved || size == 0)
        current -= qint64(previous);
    return counted(moved);
}

void free(void *pointer) noexcept
{
    released(pointer);
    __libc_free(pointer);
}

void *memalign(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **result, size_t alignment, size_t size) noexcept
{
    *result = counted(__libc_memalign(alignment, size));
    return *result ? 0 : ENOMEM;
}

void *valloc(size_t size) noexcept
{
    return counted(__libc_memalign(size_t(sysconf(_SC_PAGESIZE)), size));
}

void *pvalloc(size_t size) noexcept
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return counted(__libc_memalign(page, (size + page - 1) / page * page));
}

} // extern "C"

namespace HeapCounter {

qint64 currentBytes()
{
    return current.load();
}

void resetPeak()
{
    peak = current.load();
}

qint64 peakBytes()
{
    return peak.load();
}

} // namespace HeapCounter
