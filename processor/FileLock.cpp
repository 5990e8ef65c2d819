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

FileLock::FileLock (const juce::File& lockFile, int timeoutMs)
{
    // O_NOFOLLOW and O_NONBLOCK: a link is not followed and a pipe put in
    // the lock file's place does not make the open wait. Reading is all a
    // lock needs, so a lock file left by another user who may read it (made
    // readable for all) serves as well.
    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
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
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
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
