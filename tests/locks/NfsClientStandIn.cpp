// What else an NFS client does that the locking code meets, preloaded with
// the NFS flock of FlockStandIn.cpp (see there): the server refuses a user
// to open for writing a file that the user may not write. The tests run as
// root, whom the local disk lets write anything, so here a regular file that
// nobody may write (no write bit at all) is refused for writing with EACCES,
// as a network home refuses it to a user who does not own it. Everything
// else is passed through.

#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#define STAND_IN extern "C" __attribute__ ((visibility ("default")))

namespace
{
template <typename Function>
Function real (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

using OpenAt = int (*) (int, const char*, int, ...);

/** Whether the server refuses this open: for writing, of a regular file that
    nobody may write. A new file made by the open is the opener's own. */
bool refusedForWriting (int dirFd, const char* path, int flags)
{
    if ((flags & O_ACCMODE) == O_RDONLY || ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0))
        return false;

    struct stat info;
    return ::fstatat (dirFd, path, &info, (flags & O_NOFOLLOW) != 0 ? AT_SYMLINK_NOFOLLOW : 0) == 0
           && S_ISREG (info.st_mode) && (info.st_mode & 0222) == 0;
}

/** open and openat as the server lets them, the optional mode in arguments. */
int openAt (int dirFd, const char* path, int flags, va_list arguments)
{
    static const auto realOpenAt = real<OpenAt> ("openat");
    const auto mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t) va_arg (arguments, int) : 0;
    if (refusedForWriting (dirFd, path, flags))
    {
        errno = EACCES;
        return -1;
    }
    return realOpenAt (dirFd, path, flags, mode);
}
}

//==============================================================================
STAND_IN int openat (int dirFd, const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const int fd = openAt (dirFd, path, flags, arguments);
    va_end (arguments);
    return fd;
}

STAND_IN int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const int fd = openAt (AT_FDCWD, path, flags, arguments);
    va_end (arguments);
    return fd;
}

// On a 64-bit system the two are the same.
STAND_IN int openat64 (int dirFd, const char* path, int flags, ...) __attribute__ ((alias ("openat")));
STAND_IN int open64 (const char* path, int flags, ...) __attribute__ ((alias ("open")));
