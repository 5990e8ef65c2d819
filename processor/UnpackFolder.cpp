#include "processor/UnpackFolder.h"

#include "processor/OutsideFile.h"

#include <cerrno>
#include <cstring>
#include <string>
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
    /** A folder's descriptor, closed when it goes; release() keeps it open.
        A link is not followed unless asked. */
    class OpenFolder
    {
    public:
        OpenFolder (int parentFd, const char* name, bool followLink = false)
            : fd (::openat (parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)))
        {
        }

        ~OpenFolder()
        {
            if (fd >= 0)
                ::close (fd);
        }

        int get() const noexcept { return fd; }

        int release() noexcept { return std::exchange (fd, -1); }

        /** Takes the folder's lock without waiting, and checks that name in
            parentFd still is this folder: it may have been moved into place
            or removed by the time the lock is free. */
        bool lockAsNamed (int parentFd, const char* name) const
        {
            struct stat locked, named;
            return fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::fstat (fd, &locked) == 0
                   && ::fstatat (parentFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && locked.st_dev == named.st_dev
                   && locked.st_ino == named.st_ino;
        }

    private:
        int fd;

        JUCE_DECLARE_NON_COPYABLE (OpenFolder)
    };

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
        folder, without following any link in it: a link is removed, never
        what it leads to. True when nothing is left in it. */
    bool removeContents (int folderFd, int depth, int& entriesLeft)
    {
        std::vector<Entry> entries;
        if (! readEntries (folderFd, entriesLeft, entries, [] (const char*)
                           { return true; }))
            return false;

        bool empty = true;
        for (const auto& entry : entries)
        {
            const auto* name = entry.name.c_str();
            if (! entry.isFolder && ::unlinkat (folderFd, name, 0) == 0)
                continue;

            if (entry.isFolder || errno == EISDIR || errno == EPERM)
                empty = removeFolder (folderFd, name, depth + 1, entriesLeft) && empty;
            else
                empty = false;
        }
        return empty;
    }

    bool removeFolder (int parentFd, const char* name, int depth, int& entriesLeft)
    {
        if (depth > maxUnpackFolderDepth)
            return false;

        const OpenFolder folder (parentFd, name);
        return folder.get() >= 0 && removeContents (folder.get(), depth, entriesLeft)
               && ::unlinkat (parentFd, name, AT_REMOVEDIR) == 0;
    }

    /** Removes the folder open as folderFd, whose lock the caller holds,
        and which parentFd names name. */
    void removeUnpackFolder (int folderFd, int parentFd, const char* name)
    {
        int entriesLeft = maxUnpackFolderEntries;
        if (removeContents (folderFd, 0, entriesLeft))
            ::unlinkat (parentFd, name, AT_REMOVEDIR);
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

    // Making the folder and locking it are two steps: in between, a start may
    // take it for one left behind and remove it. Then this attempt is given
    // up and another folder made.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto candidate = parent.getChildFile (prefix + juce::Uuid().toString());
        const auto path = candidate.getFullPathName();
        if (::mkdir (path.toRawUTF8(), 0777) != 0)
            return;

        OpenFolder opened (AT_FDCWD, path.toRawUTF8());
        if (opened.lockAsNamed (AT_FDCWD, path.toRawUTF8()))
        {
            fd = opened.release();
            folder = candidate;
            return;
        }

        // Empty still, so this removes nothing but the folder, if it is there.
        ::rmdir (path.toRawUTF8());
    }
}

UnpackFolder::~UnpackFolder()
{
    if (fd < 0)
        return;

    if (! moved)
        removeUnpackFolder (fd, AT_FDCWD, folder.getFullPathName().toRawUTF8());

    // Closing the folder lets go of the lock.
    ::close (fd);
}

bool UnpackFolder::moveIntoPlace()
{
    // Once renamed, the folder must never hold a preset that a crash left
    // empty; the rename itself may be lost in one, and then the next start
    // unpacks again and removes this folder.
    moved = isReady() && makeDurable (fd) && renameWithoutReplacing (folder, presetFolder);
    return moved;
}

void removeAbandonedUnpackFolders (const juce::File& presetFolder)
{
    const auto parentPath = presetFolder.getParentDirectory().getFullPathName();
    const OpenFolder parent (AT_FDCWD, parentPath.toRawUTF8(), true);
    if (parent.get() < 0)
        return;

    // Only names checked byte for byte against the pattern are kept.
    const auto prefix = unpackNamePrefix (presetFolder).toStdString();
    std::vector<Entry> found;
    int namesLeft = maxUnpackScanEntries;
    readEntries (parent.get(), namesLeft, found, [&prefix] (const char* name)
                 { return isUnpackFolderName (name, prefix); });

    for (const auto& entry : found)
    {
        // An unpack holds its folder's lock until the folder is moved into
        // place or removed: one that can be locked has nobody writing it.
        const auto* name = entry.name.c_str();
        const OpenFolder folder (parent.get(), name);
        if (folder.lockAsNamed (parent.get(), name))
            removeUnpackFolder (folder.get(), parent.get(), name);
    }
}

} // namespace harlune
