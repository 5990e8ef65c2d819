// What else an NFS client does that the locking code meets, preloaded with
// the NFS flock of FlockStandIn.cpp (see there):
//
// - The server refuses a user to open for writing a file that the user may
//   not write. The tests run as root, whom the local disk lets write
//   anything, so here a regular file that nobody may write (no write bit at
//   all) is refused for writing with EACCES, as a network home refuses it to
//   a user who does not own it.
// - A file unlinked while this machine has it open is not removed: the
//   client renames it to ".nfs" and hex digits in the same folder, and
//   removes that once the last descriptor on it is closed (the real client
//   does it a little later, in the kernel; here at once). Until then the
//   folder is not empty and cannot be removed, and unlinking the renamed
//   file gives EBUSY. Here "this machine" is this process: its descriptors
//   are the ones looked at.
//
// Everything else is passed through.

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define STAND_IN extern "C" __attribute__ ((visibility ("default")))

namespace
{
template <typename Function>
Function real (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

using OpenAt = int (*) (int, const char*, int, ...);
using UnlinkAt = int (*) (int, const char*, int);
using Close = int (*) (int);

UnlinkAt realUnlinkAt()
{
    static const auto function = real<UnlinkAt> ("unlinkat");
    return function;
}

Close realClose()
{
    static const auto function = real<Close> ("close");
    return function;
}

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

/** Set while a call of this thread is in here: what it calls itself is
    passed through. */
thread_local bool busy = false;

struct Busy
{
    Busy() { busy = true; }
    ~Busy() { busy = false; }
};

//==============================================================================
/** A file unlinked while open, under its ".nfs" name until its last close. */
struct Renamed
{
    dev_t device;
    ino_t inode;
    int folderFd; // O_PATH: the folder may be renamed meanwhile
    std::string name;
};

std::mutex renamedLock;
std::atomic<bool> anyRenamed { false };

std::vector<Renamed>& renamed()
{
    // Never destroyed: descriptors are closed until the process ends.
    static auto* files = new std::vector<Renamed>();
    return *files;
}

/** Whether a descriptor of this process is open on the file. */
bool isOpenHere (dev_t device, ino_t inode)
{
    DIR* descriptors = ::opendir ("/proc/self/fd");
    if (descriptors == nullptr)
        return true; // cannot tell: as the client, keep it
    bool open = false;
    while (const auto* entry = ::readdir (descriptors))
    {
        struct stat info;
        const auto path = std::string ("/proc/self/fd/") + entry->d_name;
        if (entry->d_name[0] != '.' && ::stat (path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode)
        {
            open = true;
            break;
        }
    }
    ::closedir (descriptors);
    return open;
}

/** Removes the renamed files of this identity that are open here no more.
    Called with renamedLock held. */
void removeIfClosed (dev_t device, ino_t inode)
{
    auto& files = renamed();
    for (auto file = files.begin(); file != files.end();)
    {
        if (file->device != device || file->inode != inode || isOpenHere (device, inode))
        {
            ++file;
            continue;
        }
        realUnlinkAt() (file->folderFd, file->name.c_str(), 0);
        realClose() (file->folderFd);
        file = files.erase (file);
    }
    anyRenamed = ! files.empty();
}

/** unlinkat (dirFd, path, 0) as the client does it. */
int unlinkFile (int dirFd, const char* path)
{
    if (busy)
        return realUnlinkAt() (dirFd, path, 0);
    const Busy inHere;

    struct stat info;
    const std::lock_guard<std::mutex> guard (renamedLock);
    if (::fstatat (dirFd, path, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode) || ! isOpenHere (info.st_dev, info.st_ino))
        return realUnlinkAt() (dirFd, path, 0);

    // One renamed so already stays as it is.
    for (const auto& file : renamed())
        if (file.device == info.st_dev && file.inode == info.st_ino)
        {
            errno = EBUSY;
            return -1;
        }

    static const auto realOpenAt = real<OpenAt> ("openat");
    const auto* slash = std::strrchr (path, '/');
    std::string folder (".");
    if (slash != nullptr)
        folder.assign (path, slash == path ? 1 : (size_t) (slash - path));
    const int folderFd = realOpenAt (dirFd, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return -1;

    static unsigned counter = 0;
    char name[48];
    std::snprintf (name, sizeof name, ".nfs%016llx%08x", (unsigned long long) info.st_ino, ++counter);
    if (::renameat (dirFd, path, folderFd, name) != 0)
    {
        const int error = errno;
        realClose() (folderFd);
        errno = error;
        return -1;
    }

    renamed().push_back ({ info.st_dev, info.st_ino, folderFd, name });
    anyRenamed = true;

    // Its last descriptor may have been closed since it was looked for, by
    // a close that did not yet see it renamed.
    removeIfClosed (info.st_dev, info.st_ino);
    return 0;
}

/** open and openat as the server lets them, the optional mode in arguments. */
int openAt (int dirFd, const char* path, int flags, va_list arguments)
{
    static const auto realOpenAt = real<OpenAt> ("openat");
    const auto mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t) va_arg (arguments, int) : 0;
    if (! busy && refusedForWriting (dirFd, path, flags))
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

STAND_IN int unlinkat (int dirFd, const char* path, int flags)
{
    return (flags & AT_REMOVEDIR) != 0 ? realUnlinkAt() (dirFd, path, flags) : unlinkFile (dirFd, path);
}

STAND_IN int unlink (const char* path)
{
    return unlinkFile (AT_FDCWD, path);
}

STAND_IN int remove (const char* path)
{
    // The C library's remove() calls its own unlink, not this one.
    struct stat info;
    if (::lstat (path, &info) == 0 && S_ISDIR (info.st_mode))
        return ::rmdir (path);
    return unlinkFile (AT_FDCWD, path);
}

STAND_IN int close (int fd)
{
    // Looked at before the close, and the list after it: a file renamed
    // meanwhile is then either seen here or by the rename itself.
    struct stat info;
    const bool isFile = ! busy && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
    const int result = realClose() (fd);
    if (! isFile || ! anyRenamed)
        return result;

    const int error = errno;
    {
        const Busy inHere;
        const std::lock_guard<std::mutex> guard (renamedLock);
        removeIfClosed (info.st_dev, info.st_ino);
    }
    errno = error;
    return result;
}
