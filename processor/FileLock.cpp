#include "processor/FileLock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#error "FileLock is written for POSIX file locks; a Windows build would lock with LockFileEx"
#endif

namespace harlune
{

LockTry tryExclusiveLock (int fd)
{
    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        return LockTry::locked;

    const int error = errno;
    switch (error)
    {
        case EWOULDBLOCK:
        case EINTR:
            return LockTry::held;
        case ENOLCK:
        case EOPNOTSUPP:
            return LockTry::unavailable;
        case EBADF:
        case EINVAL:
        {
            const int flags = ::fcntl (fd, F_GETFL);
            if (flags < 0)
                return LockTry::failed;
            return (flags & O_ACCMODE) == O_RDONLY ? LockTry::needsWriting : LockTry::unavailable;
        }
        default:
            return LockTry::failed;
    }
}

FileLock::FileLock (const juce::File& lockFile, int timeoutMs)
{
    // O_NOFOLLOW and O_NONBLOCK: a link is not followed and a pipe put in
    // the lock file's place does not make the open wait.
    const auto* path = lockFile.getFullPathName().toRawUTF8();
    constexpr int how = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd = ::open (path, O_RDWR | how, 0644);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open (path, O_RDONLY | how, 0644);

    struct stat info;
    if (fd < 0 || ::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return;

    // flock locks belong to the open file, so they also exclude the other
    // holders in this process. Polled, so that a holder that never lets go
    // cannot stall the caller for longer than the timeout.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    for (int waitMs = 1;; waitMs = std::min (waitMs * 2, 20))
    {
        switch (tryExclusiveLock (fd))
        {
            case LockTry::locked: state = State::locked; return;
            case LockTry::unavailable: state = State::unavailable; return;
            // The lock file was opened for reading only because this user may
            // not write it (made by an instance run as another user, or left
            // read-only), so this user will never have a turn on this file
            // system: waiting for one would stop every save for good.
            case LockTry::needsWriting: state = State::unavailable; return;
            case LockTry::failed: return;
            case LockTry::held: break;
        }
        if (Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
    }
}

FileLock::~FileLock()
{
    // Closing the file lets go of the lock.
    if (fd >= 0)
        ::close (fd);
}

} // namespace harlune
