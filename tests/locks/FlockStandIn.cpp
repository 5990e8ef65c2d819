// flock as another file system gives it, for a test process that is started
// with this library in LD_PRELOAD: the locking code then meets, on the local
// disk, the locks of a network home or of a file system without any.
//
// - Built as it is: NFS (version 4, and version 3 with its lock service),
//   whose client emulates flock with byte-range locks. An exclusive lock
//   then needs a descriptor open for writing: on one open for reading only,
//   folders included, it fails with EBADF. Otherwise the real flock. The
//   NFS build has NfsClientStandIn.cpp too: what else the client does.
// - Built with HARLUNE_NO_LOCKS: a file system that gives no lock at all
//   (NFS mounted with nolock, some FUSE file systems): every flock fails
//   with ENOLCK.

#include <cerrno>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

extern "C" __attribute__ ((visibility ("default"))) int flock (int fd, int operation)
{
#if HARLUNE_NO_LOCKS
    (void) fd;
    (void) operation;
    errno = ENOLCK;
    return -1;
#else
    using Flock = int (*) (int, int);
    static const auto realFlock = reinterpret_cast<Flock> (::dlsym (RTLD_NEXT, "flock"));

    const int flags = ::fcntl (fd, F_GETFL);
    if (flags < 0 || ((operation & LOCK_EX) != 0 && (flags & O_ACCMODE) == O_RDONLY))
    {
        errno = EBADF;
        return -1;
    }
    return realFlock (fd, operation);
#endif
}
