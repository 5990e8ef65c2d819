#include "processor/UnpackFolder.h"

#include "processor/FileLock.h"
#include "processor/OutsideFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#error "UnpackFolder is written for POSIX folders and flock; a Windows build would lock with LockFileEx"
#endif

namespace harlune
{

namespace
{
    /** A descriptor, closed when it goes; release() keeps it open. */
    class Descriptor
    {
    public:
        explicit Descriptor (int fdToOwn) noexcept : fd (fdToOwn) {}

        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        int get() const noexcept { return fd; }

        int release() noexcept { return std::exchange (fd, -1); }

    private:
        int fd;

        JUCE_DECLARE_NON_COPYABLE (Descriptor)
    };

    /** Opens the folder name in parentFd; a link is not followed unless
        asked. */
    int openFolder (int parentFd, const char* name, bool followLink = false)
    {
        return ::openat (parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    }

    /** Opens the lock file in the unpack folder open as folderFd, for
        writing, as a lock on NFS needs; creates it if asked, and then fails
        if it is there already. A pipe in its place does not make the open
        wait. */
    int openLockFile (int folderFd, bool create)
    {
        return ::openat (folderFd, unpackLockFileName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0), 0644);
    }

    bool isSameFile (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    /** Whether name in parentFd still is the folder open as folderFd: it may
        have been moved into place or removed by the time its lock is free. */
    bool isStillNamed (int parentFd, const char* name, int folderFd)
    {
        struct stat held, named;
        return ::fstat (folderFd, &held) == 0 && ::fstatat (parentFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && isSameFile (held, named);
    }

    /** Whether the lock file open as lockFd is a regular file that the
        folder open as folderFd still holds: one being removed may have been
        unlinked after it was opened here. */
    bool isStillLockFileOf (int folderFd, int lockFd)
    {
        struct stat held, named;
        return ::fstat (lockFd, &held) == 0 && S_ISREG (held.st_mode)
               && ::fstatat (folderFd, unpackLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && isSameFile (held, named);
    }

    /** Takes, without waiting, the folder's own flock where the file system
        gives one; false only when another holds it. Earlier builds locked
        an unpack folder so, and only so: with it, their unpacks and starts
        and these leave each other's folders alone. It is taken before the
        lock file's lock, by unpacks and starts alike. */
    bool takeFolderFlock (int folderFd)
    {
        return tryExclusiveLock (folderFd) != LockTry::held;
    }

    struct Entry
    {
        std::string name;
        bool isFolder; // as the listing says; an entry it gives no kind for is tried as a file first
    };

    /** The entries of the folder open as folderFd, "." and ".." left out,
        each that keep accepts. Reads no more than namesLeft names and takes
        those read off it; false when it could not read them all. */
    template <typename Keep>
    bool readEntries (int folderFd, int& namesLeft, std::vector<Entry>& entries, Keep keep)
    {
        // A descriptor of its own, so that the listing starts at the top and
        // folderFd stays open for what is done with the names.
        const int listFd = ::openat (folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = listFd >= 0 ? ::fdopendir (listFd) : nullptr;
        if (listing == nullptr)
        {
            if (listFd >= 0)
                ::close (listFd);
            return false;
        }

        bool whole = false;
        for (;;)
        {
            errno = 0;
            const auto* entry = ::readdir (listing);
            if (entry == nullptr)
            {
                whole = errno == 0;
                break;
            }

            const auto* name = entry->d_name;
            if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
                continue;
            if (--namesLeft < 0)
                break;
            if (keep (name))
                entries.push_back ({ name, entry->d_type == DT_DIR });
        }

        ::closedir (listing);
        return whole;
    }

    bool removeFolder (int parentFd, const char* name, int depth, int& entriesLeft);

    /** Empties the folder open as folderFd, depth levels below the unpack
        folder, but for an entry named kept, without following any link in
        it: a link is removed, never what it leads to. True when nothing else
        is left in it but what NFS removes by itself. */
    bool removeContents (int folderFd, int depth, int& entriesLeft, const char* kept = "")
    {
        std::vector<Entry> entries;
        if (! readEntries (folderFd, entriesLeft, entries, [kept] (const char* name)
                           { return std::strcmp (name, kept) != 0; }))
            return false;

        bool empty = true;
        for (const auto& entry : entries)
        {
            const auto* name = entry.name.c_str();
            if (! entry.isFolder && ::unlinkat (folderFd, name, 0) == 0)
                continue;

            // ENOENT: another start removing the folder too was first.
            // EBUSY: what NFS keeps of a file unlinked while open elsewhere,
            // which it removes itself once that is closed.
            if (entry.isFolder || errno == EISDIR || errno == EPERM)
                empty = removeFolder (folderFd, name, depth + 1, entriesLeft) && empty;
            else if (errno != ENOENT && errno != EBUSY)
                empty = false;
        }
        return empty;
    }

    bool removeFolder (int parentFd, const char* name, int depth, int& entriesLeft)
    {
        if (depth > maxUnpackFolderDepth)
            return false;

        const Descriptor folder (openFolder (parentFd, name));
        return folder.get() >= 0 && removeContents (folder.get(), depth, entriesLeft)
               && ::unlinkat (parentFd, name, AT_REMOVEDIR) == 0;
    }

    /** How long a removal waits for NFS to remove a file unlinked while
        another descriptor had it open: a moment after that is closed. */
    constexpr int maxNfsKeptWaits = 25;
    constexpr int nfsKeptWaitMs = 2;

    /** Whether all that the folder open as folderFd holds is what NFS keeps
        of files unlinked while open (names that begin with ".nfs"). */
    bool holdsOnlyWhatNfsKeeps (int folderFd)
    {
        int namesLeft = 16;
        std::vector<Entry> others;
        return readEntries (folderFd, namesLeft, others, [] (const char* name)
                            { return std::strncmp (name, ".nfs", 4) != 0; })
               && others.empty();
    }

    /** Removes the unpack folder open as folderFd, whose lock the caller
        holds through the lock file open as lockFd (or which is the caller's
        own where there is no lock), and which parentFd names name; closes
        lockFd, letting go of the lock.

        The lock file goes last: until then no start can take the lock, and
        after it there is nothing left to remove. It is closed before it is
        unlinked, as NFS does not remove a file unlinked while open but
        renames it ".nfs..." in its folder until its last close (and removes
        that a moment later), so the folder could not go. Once let go of,
        though, the lock file may be taken and removed by a start, and a new
        one made under its name by the unpack that made the folder a moment
        ago; so while the lock is still held, it is renamed to a name of this
        removal's own in the folder, and that is what is unlinked. */
    void removeUnpackFolder (int folderFd, int lockFd, int parentFd, const char* name)
    {
        int entriesLeft = maxUnpackFolderEntries;
        const auto aside = (unpackLockFileName + ("-" + juce::Uuid().toString())).toStdString();
        const bool movedAside = removeContents (folderFd, 0, entriesLeft, unpackLockFileName)
                                && ::renameat (folderFd, unpackLockFileName, folderFd, aside.c_str()) == 0;
        ::close (lockFd);
        if (! movedAside)
            return;

        ::unlinkat (folderFd, aside.c_str(), 0);

        // A start that opened the lock file a moment ago, only to find it
        // locked, may have it open still: NFS then keeps it, renamed, until
        // that start has closed it, which takes no longer than a look.
        for (int wait = 1; ::unlinkat (parentFd, name, AT_REMOVEDIR) != 0 && (errno == ENOTEMPTY || errno == EEXIST); ++wait)
        {
            if (wait > maxNfsKeptWaits || ! holdsOnlyWhatNfsKeeps (folderFd))
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (nfsKeptWaitMs));
        }
    }

    /** Removes the unpack folder name in parentFd if its lock can be taken:
        nobody is writing it. What cannot be locked is left alone. */
    void removeIfAbandoned (int parentFd, const char* name)
    {
        const Descriptor folder (openFolder (parentFd, name));
        if (folder.get() < 0 || ! takeFolderFlock (folder.get()))
            return;

        // A folder that has no lock file (left by a crash right after it was
        // made, or by an earlier build) is given one here. An unpack that
        // made the folder a moment ago and finds it there gives the folder
        // up, as its own lock file must be one that it made.
        int lockFd = openLockFile (folder.get(), true);
        const bool made = lockFd >= 0;
        if (! made && errno == EEXIST)
            lockFd = openLockFile (folder.get(), false);
        Descriptor lock (lockFd);
        if (lock.get() < 0)
            return;

        const auto result = tryExclusiveLock (lock.get());
        if (result == LockTry::locked && isStillNamed (parentFd, name, folder.get()) && isStillLockFileOf (folder.get(), lock.get()))
        {
            removeUnpackFolder (folder.get(), lock.release(), parentFd, name);
            return;
        }

        // A lock file made here for nothing goes again, unless another start
        // has opened and locked it since: in a folder moved into place since
        // it was opened here it would stay in the preset folder, and in one
        // that its unpack is removing it would keep the folder from going
        // (so it is closed first, as in removeUnpackFolder).
        if (made && result != LockTry::held && isStillLockFileOf (folder.get(), lock.get()))
        {
            ::close (lock.release());
            ::unlinkat (folder.get(), unpackLockFileName, 0);
        }
    }

    constexpr size_t unpackIdLength = 32; // juce::Uuid::toString: lower-case hex digits

    juce::String unpackNamePrefix (const juce::File& presetFolder)
    {
        return "." + presetFolder.getFileName() + "-unpacking-";
    }

    /** Whether name, bytes as they are, is prefix and an unpack's id. */
    bool isUnpackFolderName (const char* name, const std::string& prefix)
    {
        if (std::strncmp (name, prefix.c_str(), prefix.size()) != 0)
            return false;

        const auto* id = name + prefix.size();
        for (size_t i = 0; i < unpackIdLength; ++i)
            if (! ((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')))
                return false;
        return id[unpackIdLength] == 0;
    }

    /** Waits until everything written into the file system that holds the
        folder open as folderFd is on the disk: one wait for the whole bank,
        where one per file would be hundreds (each a turn of the platter on a
        spinning disk). It waits for what other programs have written to that
        file system too, which a first start can afford. */
    bool makeDurable (int folderFd)
    {
#if JUCE_LINUX
        return ::syncfs (folderFd) == 0;
#else
        // Not built here; sync() may return before the writes are done.
        juce::ignoreUnused (folderFd);
        ::sync();
        return true;
#endif
    }
}

UnpackFolder::UnpackFolder (const juce::File& presetFolderToFill)
    : presetFolder (presetFolderToFill)
{
    const auto parent = presetFolder.getParentDirectory();
    const auto prefix = unpackNamePrefix (presetFolder);

    // Making the folder and locking it are steps apart: in between, a start
    // may take it for one left behind, give it a lock file and remove it.
    // Then this attempt is given up and another folder made.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto candidate = parent.getChildFile (prefix + juce::Uuid().toString());
        const auto path = candidate.getFullPathName();
        if (::mkdir (path.toRawUTF8(), 0777) != 0)
            return;

        {
            Descriptor opened (openFolder (AT_FDCWD, path.toRawUTF8()));
            Descriptor lock (opened.get() >= 0 && takeFolderFlock (opened.get()) ? openLockFile (opened.get(), true) : -1);
            const auto result = lock.get() >= 0 ? tryExclusiveLock (lock.get()) : LockTry::failed;

            // Where the file system gives no lock at all, no start can take
            // the folder either, so it is written unlocked.
            if ((result == LockTry::locked || result == LockTry::unavailable) && isStillNamed (AT_FDCWD, path.toRawUTF8(), opened.get())
                && isStillLockFileOf (opened.get(), lock.get()))
            {
                fd = opened.release();
                lockFd = lock.release();
                locked = result == LockTry::locked;
                folder = candidate;
                return;
            }
        }

        // What is left of it goes as any folder left behind (once this
        // attempt has let go of it), and if it is empty still, it goes now.
        removeIfAbandoned (AT_FDCWD, path.toRawUTF8());
        ::rmdir (path.toRawUTF8());
    }
}

UnpackFolder::~UnpackFolder()
{
    if (fd < 0)
        return;

    // Closing the lock file lets go of the lock.
    if (moved)
        ::close (lockFd);
    else
        removeUnpackFolder (fd, lockFd, AT_FDCWD, folder.getFullPathName().toRawUTF8());
    ::close (fd);
}

bool UnpackFolder::moveIntoPlace()
{
    // Once renamed, the folder must never hold a preset that a crash left
    // empty; the rename itself may be lost in one, and then the next start
    // unpacks again and removes this folder.
    moved = isReady() && makeDurable (fd) && renameWithoutReplacing (folder, presetFolder);

    // The lock file goes only now: without it, a start could have given the
    // folder a new one and taken the folder for one left behind. (Should the
    // instance die in between, it stays, empty and hidden, in the preset
    // folder.)
    if (moved)
        ::unlinkat (fd, unpackLockFileName, 0);
    return moved;
}

void removeAbandonedUnpackFolders (const juce::File& presetFolder)
{
    const auto parentPath = presetFolder.getParentDirectory().getFullPathName();
    const Descriptor parent (openFolder (AT_FDCWD, parentPath.toRawUTF8(), true));
    if (parent.get() < 0)
        return;

    // Only names checked byte for byte against the pattern are kept.
    const auto prefix = unpackNamePrefix (presetFolder).toStdString();
    std::vector<Entry> found;
    int namesLeft = maxUnpackScanEntries;
    readEntries (parent.get(), namesLeft, found, [&prefix] (const char* name)
                 { return isUnpackFolderName (name, prefix); });

    // An unpack holds its folder's lock until the folder is moved into place
    // or removed: one that can be locked has nobody writing it.
    for (const auto& entry : found)
        removeIfAbandoned (parent.get(), entry.name.c_str());
}

} // namespace harlune
