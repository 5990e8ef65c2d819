#pragma once

// Counts the heap calls (allocations and frees) that the calling thread makes
// while a ScopedAllocationCount is alive. The executable replaces the global
// operator new and delete and, on glibc without a sanitizer, malloc, calloc,
// realloc and free as well, so memory that JUCE takes with malloc (the MIDI
// buffer's storage) is counted too. Other threads are never counted.

namespace harlune::test
{

class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount() noexcept;

    /** Heap calls of this thread since construction. */
    long calls() const noexcept;

    /** Whether malloc and free are counted, not only new and delete. */
    static bool countsMalloc() noexcept;

private:
    long start;
    bool wasArmed;
};

} // namespace harlune::test
