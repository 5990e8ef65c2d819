/*
 * Counts the heap calls the calling thread makes while a flag is set. It replaces the global
 * operator new and delete, and, on glibc without a sanitizer, also malloc, calloc, realloc and
 * free, which forward to glibc's own entry points. Each replacement bumps a thread-local counter
 * only while the thread-local flag is set. ScopedAllocationCount sets the flag, records the
 * counter and restores the earlier flag when destroyed, so scopes nest. When malloc is counted,
 * new and delete add nothing themselves, since they reach malloc and free anyway and would
 * otherwise count each call twice.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
#define HARLUNE_COUNT_MALLOC 1
#else
#define HARLUNE_COUNT_MALLOC 0
#endif

namespace
{
// Plain thread-locals of the executable: reading them never allocates.
thread_local bool armed = false;
thread_local long heapCalls = 0;

inline void count() noexcept
{
    if (armed)
        ++heapCalls;
}

void* allocate (std::size_t size)
{
    // A size of 0 asks for 1 byte, so a zero-sized new still returns a usable non-null pointer;
    // failure throws as operator new must.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto a = (std::size_t) alignment;
    // aligned_alloc needs a size that is a multiple of the alignment: 10 bytes at alignment 16
    // becomes (10 + 15) / 16 * 16 = 16.
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
}

#if HARLUNE_COUNT_MALLOC
// glibc's own entry points, so that these replacements can forward to them.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        count();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t n, std::size_t size)
    {
        count();
        return __libc_calloc (n, size);
    }
    void* realloc (void* p, std::size_t size)
    {
        count();
        return __libc_realloc (p, size);
    }
    void free (void* p)
    {
        // Freeing null does nothing, so it is not counted, as in release below.
        if (p != nullptr)
            count();
        __libc_free (p);
    }
}
#endif

// With malloc counted, new and delete are counted through it.
#if HARLUNE_COUNT_MALLOC
#define HARLUNE_COUNT_NEW()
#else
// Without malloc replaced, each new and each non-null delete counts once here.
#define HARLUNE_COUNT_NEW() count()
#endif

namespace
{
void release (void* p) noexcept
{
    if (p != nullptr)
    {
        HARLUNE_COUNT_NEW();
    }
    std::free (p);
}
}

void* operator new (std::size_t size)
{
    HARLUNE_COUNT_NEW();
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    HARLUNE_COUNT_NEW();
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    HARLUNE_COUNT_NEW();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    HARLUNE_COUNT_NEW();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    HARLUNE_COUNT_NEW();
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    HARLUNE_COUNT_NEW();
    return allocateAligned (size, a);
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }

namespace harlune::test
{

// Keeping the earlier flag lets a nested scope end without disarming an outer one.
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : start (heapCalls),
      wasArmed (armed)
{
    armed = true;
}

ScopedAllocationCount::~ScopedAllocationCount() noexcept
{
    armed = wasArmed;
}

long ScopedAllocationCount::calls() const noexcept
{
    // The counter is shared by the thread, so calls from nested scopes are included too.
    return heapCalls - start;
}

bool ScopedAllocationCount::countsMalloc() noexcept
{
    return HARLUNE_COUNT_MALLOC != 0;
}

} // namespace harlune::test
