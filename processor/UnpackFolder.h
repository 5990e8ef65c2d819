#pragma once

// The factory bank is written into a new folder beside the preset folder and
// moved into place when it is whole. An instance that dies meanwhile (a
// host's plug-in scan that times out, a crash) leaves that folder behind, so
// a later start removes it. While an unpack runs it holds the lock of a
// lock file inside its folder, so that no start, in this process or
// another, removes a folder that is still being written. A file, opened for
// writing, because that is what a lock on NFS needs; inside the folder, so
// that whatever a crash leaves behind is that one folder.

#include <juce_core/juce_core.h>

namespace harlune
{

/** How many entries of the preset folder's parent a start looks through for
    unpack folders left behind. The default parent holds the preset folder
    alone, but a presets location the user chose may hold many entries, and
    every instance looks when it starts. */
constexpr int maxUnpackScanEntries = 1000;

/** What a start removes of one folder left behind: an unpack writes a few
    hundred entries two levels deep. Anything deeper or larger that someone
    put in there is left. */
constexpr int maxUnpackFolderEntries = 4096;
constexpr int maxUnpackFolderDepth = 8;

/** The lock file inside every unpack folder. Writing a bank makes no entry
    of this name: its categories are folders and its programs ".hrlprog"
    files. */
constexpr const char* unpackLockFileName = ".unpacking.lock";

/** A new folder beside presetFolder, named "." + its name + "-unpacking-" and
    32 hex digits, for one unpack to write the bank into. It is locked from
    just after it is made until it is moved into place or removed; the lock
    belongs to this object, so it excludes other unpacks in this process as
    well as in others. Where the file system gives no lock at all, the
    folder is made and used all the same, unlocked: then no start removes
    it, or any other such folder. */
class UnpackFolder
{
public:
    /** Makes the folder and locks it; the preset folder's parent must exist.
        isReady() says whether that worked. */
    explicit UnpackFolder (const juce::File& presetFolder);

    /** Removes the folder unless it was moved into place, then lets go of
        the lock. */
    ~UnpackFolder();

    bool isReady() const noexcept { return fd >= 0; }

    /** True when the folder is ready and its lock held; false when the file
        system gave no lock. */
    bool isLocked() const noexcept { return locked; }
    const juce::File& getFolder() const noexcept { return folder; }

    /** Makes what was written into the folder durable, then renames it to the
        preset folder in one step, unless something stands there already,
        and removes the lock file from it. False when it was not moved. */
    bool moveIntoPlace();

private:
    juce::File presetFolder, folder;
    int fd = -1, lockFd = -1;
    bool locked = false, moved = false;

    JUCE_DECLARE_NON_COPYABLE (UnpackFolder)
};

/** Removes the unpack folders beside presetFolder that no running unpack
    holds: what unpacks that died left behind. Only a folder whose lock it
    takes (creating the lock file where it is missing) is removed; what it
    cannot lock, also on a file system that gives no locks, is left alone.
    Looks at no more than maxUnpackScanEntries entries of the parent folder;
    follows no link. */
void removeAbandonedUnpackFolders (const juce::File& presetFolder);

} // namespace harlune
