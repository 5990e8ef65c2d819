#pragma once

// The settings file is shared by every instance of the instrument, in one
// host or in several, and each saves it from its own message thread. A save
// reads the file, changes its own keys and replaces it; two saves that
// overlap would each write back what the other has not seen yet. This lock
// makes them take turns.

#include <juce_core/juce_core.h>

namespace harlune
{

/** An exclusive lock on a lock file, held from construction to destruction,
    that excludes every other holder of a lock on the same file: in other
    processes and in this one alike (each holder opens the file for itself).
    The framework's InterProcessLock does not exclude two of its own in one
    process (its POSIX record locks belong to the process), which is exactly
    where two instances of a plug-in live.

    The lock file is created when missing and left in place afterwards, as
    removing it would let a later holder lock a file that an earlier one has
    just unlinked. Something other than a regular file under its name (a
    link, a pipe, a folder) is never opened as one: the lock is then not
    taken. */
class FileLock
{
public:
    /** Waits at most timeoutMs for a holder to let go. */
    FileLock (const juce::File& lockFile, int timeoutMs);
    ~FileLock();

    /** False when the lock could not be taken: the file could not be
        created or opened, or another holder kept it past the timeout. */
    bool isLocked() const noexcept { return locked; }

private:
    int fd = -1;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

} // namespace harlune
