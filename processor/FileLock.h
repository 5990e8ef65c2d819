#pragma once

// The settings file is shared by every instance of the instrument, in one
// host or in several, and each saves it from its own message thread. A save
// reads the file, changes its own keys and replaces it; two saves that
// overlap would each write back what the other has not seen yet. This lock
// makes them take turns.

#include <juce_core/juce_core.h>

namespace harlune
{

/** What one try at an exclusive flock lock on a descriptor gave. */
enum class LockTry
{
    locked,
    held,         ///< another holder has it: try again later
    unavailable,  ///< the file system gives no lock at all
    needsWriting, ///< fd is open for reading only, and this file system locks only descriptors open for writing
    failed        ///< anything else
};

/** Tries once, without waiting, to take an exclusive flock lock on fd.

    Where flock is emulated with byte-range locks (NFS), an exclusive lock
    needs a descriptor open for writing: on one open for reading only, or on
    a folder, it fails with EBADF. So EBADF and EINVAL count as "no lock at
    all" only on a descriptor open for writing, as do ENOLCK and EOPNOTSUPP
    anywhere; on one open for reading only they give needsWriting, which says
    nothing of whether a descriptor open for writing would have the lock. */
LockTry tryExclusiveLock (int fd);

/** An exclusive lock on a lock file, held from construction to destruction,
    that excludes every other holder of a lock on the same file: in other
    processes and in this one alike (each holder opens the file for itself).
    The framework's InterProcessLock does not exclude two of its own in one
    process (its POSIX record locks belong to the process), which is exactly
    where two instances of a plug-in live.

    The lock file is opened for reading and writing, as a lock on NFS needs,
    and created readable for all; one left by another user that cannot be
    opened for writing is opened for reading, which serves where flock is
    the kernel's own. On NFS that descriptor can take no lock, now or ever,
    so the lock is then unavailable, as on a file system without locks. It
    is created when missing and left in place afterwards, as removing it
    would let a later holder lock a file that an earlier one has just
    unlinked. Something other than a regular file under its name (a link, a
    pipe, a folder) is never opened as one: the lock is then not taken. */
class FileLock
{
public:
    enum class State
    {
        locked,
        notTaken,   ///< another holder kept it past the timeout, or the lock file could not be opened as one
        unavailable ///< the file system gives no lock at all, or none to this user: nobody can take turns here
    };

    /** Waits at most timeoutMs for a holder to let go. */
    FileLock (const juce::File& lockFile, int timeoutMs);
    ~FileLock();

    State getState() const noexcept { return state; }
    bool isLocked() const noexcept { return state == State::locked; }

private:
    int fd = -1;
    State state = State::notTaken;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

} // namespace harlune
