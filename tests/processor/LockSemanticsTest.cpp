// The settings store and the factory-bank unpack on file systems whose locks
// are not the local disk's. These tests run only in a process started with a
// stand-in for flock preloaded (tests/locks/FlockStandIn.cpp; ctest runs
// them so, see tests/CMakeLists.txt), and check first that it is in force:
// - NfsLocks: a network home, where an exclusive lock needs a descriptor
//   open for writing (a folder can take none), and a file unlinked while
//   open stays in its folder, renamed, until it is closed;
// - NoLocks: a file system that gives no lock at all.

#include "processor/FileLock.h"
#include "processor/ParameterIds.h"
#include "processor/PresetFolder.h"
#include "processor/QelCore.h"
#include "processor/Settings.h"
#include "processor/UnpackFolder.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace harlune;
using harlune::test::defaultPresetFolder;
using harlune::test::entriesOf;
using harlune::test::str;

namespace
{
/** The error an exclusive flock gives on what path names, opened so; 0 when
    it locks. */
int flockError (const juce::File& path, int openFlags)
{
    const int fd = ::open (path.getFullPathName().toRawUTF8(), openFlags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int error = ::flock (fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    ::close (fd);
    return error;
}

/** What a locked file, a file open for reading only, and a folder give. */
struct Semantics
{
    int forWriting, forReading, onFolder;

    bool operator== (const Semantics& other) const
    {
        return forWriting == other.forWriting && forReading == other.forReading && onFolder == other.onFolder;
    }
};

std::ostream& operator<< (std::ostream& out, const Semantics& s)
{
    return out << "errors " << s.forWriting << " open for writing, " << s.forReading << " for reading, " << s.onFolder << " on a folder";
}

Semantics semanticsInForce()
{
    const test::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("probe");
    file.create();
    return { flockError (file, O_RDWR), flockError (file, O_RDONLY), flockError (scratch.folder, O_RDONLY | O_DIRECTORY) };
}

/** Whether a file unlinked while open stays in its folder until it is
    closed, and goes then. */
bool unlinkedWhileOpenStaysUntilClosed()
{
    const test::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("probe");
    file.create();
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ::unlink (file.getFullPathName().toRawUTF8());
    const bool stays = scratch.folder.getNumberOfChildFiles (juce::File::findFiles) == 1;
    ::close (fd);
    return stays && scratch.folder.getNumberOfChildFiles (juce::File::findFiles) == 0;
}

struct LockSemanticsTest : ::testing::Test
{
    void SetUp() override { test::wipeUserData(); }
    void TearDown() override { test::wipeUserData(); }

    static juce::File settingsFile() { return test::settingsFolder().getChildFile ("QEL-Harlune.xml"); }

    /** A first start unpacks the whole bank, unlocked or not as given, and
        leaves nothing else behind: no unpack folder, no lock file. */
    static void expectAFirstStartUnpacksTheWholeBank (bool locked)
    {
        ASSERT_TRUE (defaultPresetFolder().getParentDirectory().createDirectory());
        {
            UnpackFolder probe (defaultPresetFolder());
            ASSERT_TRUE (probe.isReady());
            EXPECT_EQ (locked, probe.isLocked());
        }

        {
            QelCore core;
        }
        EXPECT_EQ (358, listPresetFiles (defaultPresetFolder().getFullPathName()).size());
        EXPECT_EQ (str ("presets"), entriesOf (defaultPresetFolder().getParentDirectory()));
        EXPECT_FALSE (defaultPresetFolder().getChildFile (unpackLockFileName).exists());
    }

    /** A save writes its key and reads back, into an existing settings file
        (whose other keys stay) and into an empty home. */
    static void expectSavesToReadBack()
    {
        for (const bool fileThere : { true, false })
        {
            SCOPED_TRACE (fileThere ? "a settings file is there" : "an empty home");
            test::wipeUserData();
            if (fileThere)
            {
                ASSERT_TRUE (settingsFile().create());
                ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                                                             "<VALUE name=\"midioutputdisabled\" val=\"1\"/></PROPERTIES>\n"));
            }

            {
                Settings settings;
                settings.setScale (1.25f);
            }
            ASSERT_TRUE (settingsFile().existsAsFile());

            Settings reopened;
            EXPECT_EQ (1.25, reopened.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));
            EXPECT_EQ (fileThere, reopened.midiOutputDisabled);
        }
    }
};

struct NfsLocks : LockSemanticsTest
{
    void SetUp() override
    {
        LockSemanticsTest::SetUp();
        ASSERT_EQ ((Semantics { 0, EBADF, EBADF }), semanticsInForce()) << "not started with the NFS stand-in for flock";
        ASSERT_TRUE (unlinkedWhileOpenStaysUntilClosed()) << "not started with the NFS stand-in for unlink";
    }
};

struct NoLocks : LockSemanticsTest
{
    void SetUp() override
    {
        LockSemanticsTest::SetUp();
        ASSERT_EQ ((Semantics { ENOLCK, ENOLCK, ENOLCK }), semanticsInForce()) << "not started with the lockless stand-in for flock";
    }
};
}

TEST_F (NfsLocks, AFirstStartUnpacksTheWholeBank)
{
    expectAFirstStartUnpacksTheWholeBank (true);
}

TEST_F (NfsLocks, SavesReadBack)
{
    expectSavesToReadBack();
}

TEST_F (NfsLocks, ALockIsTakenOnlyOnADescriptorOpenForWritingAndExcludesOthers)
{
    const test::ScratchFolder scratch;
    const auto lockFile = scratch.folder.getChildFile ("lock");
    ASSERT_TRUE (lockFile.create());

    // A descriptor open for reading cannot take it, which is told apart from
    // a file system without locks: one open for writing would have it.
    const int reading = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (reading, 0);
    EXPECT_EQ (LockTry::needsWriting, tryExclusiveLock (reading));
    ::close (reading);

    const FileLock first (lockFile, 0);
    EXPECT_EQ (FileLock::State::locked, first.getState());
    const FileLock second (lockFile, 50);
    EXPECT_EQ (FileLock::State::notTaken, second.getState());
}

TEST_F (NfsLocks, ASaveGoesOnWithoutItsTurnWhereTheLockFileCannotBeWritten)
{
    // A lock file made by an instance run as another user, or left
    // read-only: this user can open it for reading only, which takes no lock
    // here, now or ever.
    {
        Settings settings;
        settings.setScale (1.25f);
    }
    const auto lockFile = test::settingsFolder().getChildFile (".QEL-Harlune.xml.lock");
    ASSERT_TRUE (lockFile.existsAsFile());
    ASSERT_EQ (0, ::chmod (lockFile.getFullPathName().toRawUTF8(), 0444));
    ASSERT_EQ (-1, ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC)) << "not started with the NFS stand-in for open";
    ASSERT_EQ (EACCES, errno);

    {
        Settings settings;
        settings.setScale (1.5f);
    }
    Settings reopened;
    EXPECT_EQ (1.5, reopened.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));
}

namespace
{
/** The files under folder, at any depth, that NFS keeps for a file unlinked
    while open. */
juce::String nfsFilesUnder (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, ".nfs*", juce::File::findFiles))
        names.add (entry.getFile().getRelativePathFrom (folder));
    return names.joinIntoString (", ");
}
}

// NFS keeps a file unlinked while open, renamed, until its last close, and
// the folder holding it cannot be removed until then.

TEST_F (NfsLocks, AStartRemovesTheFolderOfADeadUnpackAtOnce)
{
    const auto dead = defaultPresetFolder().getSiblingFile (".presets-unpacking-0123456789abcdef0123456789abcdef");
    for (const bool withLockFile : { true, false })
    {
        SCOPED_TRACE (withLockFile ? "the unpack made its lock file" : "the unpack died before it made its lock file");
        test::wipeUserData();
        ASSERT_TRUE (dead.getChildFile ("Pads").getChildFile ("Glass.hrlprog").create());
        if (withLockFile)
        {
            ASSERT_TRUE (dead.getChildFile (unpackLockFileName).create());
        }

        {
            QelCore core;
        }
        EXPECT_EQ (str ("presets"), entriesOf (dead.getParentDirectory()));
        EXPECT_EQ (str (""), nfsFilesUnder (dead.getParentDirectory()));
    }
}

TEST_F (NfsLocks, AnUnpackThatFindsThePresetFolderThereLeavesNothingBehind)
{
    const auto bank = parseFactoryBank();
    ASSERT_TRUE (writeBank (*bank, defaultPresetFolder()));
    {
        UnpackFolder writing (defaultPresetFolder());
        ASSERT_TRUE (writing.isReady());
        ASSERT_TRUE (writeBank (*bank, writing.getFolder()));
        EXPECT_FALSE (writing.moveIntoPlace());
    }
    EXPECT_EQ (str ("presets"), entriesOf (defaultPresetFolder().getParentDirectory()));
    EXPECT_EQ (str (""), nfsFilesUnder (defaultPresetFolder().getParentDirectory()));
}

TEST_F (NoLocks, AFirstStartUnpacksTheWholeBank)
{
    expectAFirstStartUnpacksTheWholeBank (false);
}

TEST_F (NoLocks, SavesReadBack)
{
    expectSavesToReadBack();
}

TEST_F (NoLocks, ALockIsUnavailableAndAStartLeavesAloneWhatItCannotLock)
{
    const test::ScratchFolder scratch;
    EXPECT_EQ (FileLock::State::unavailable, FileLock (scratch.folder.getChildFile ("lock"), 50).getState());

    // A folder an unpack left behind, and one an unpack is writing: without
    // locks a start cannot tell them apart, so it removes neither.
    const auto home = defaultPresetFolder().getParentDirectory();
    const auto left = home.getChildFile (".presets-unpacking-0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (left.getChildFile ("Pads").getChildFile ("Glass.hrlprog").create());

    UnpackFolder writing (defaultPresetFolder());
    ASSERT_TRUE (writing.isReady());
    ASSERT_TRUE (writing.getFolder().getChildFile ("Leads").getChildFile ("Saw.hrlprog").create());
    {
        QelCore core;
    }
    EXPECT_TRUE (left.getChildFile ("Pads").getChildFile ("Glass.hrlprog").existsAsFile());
    EXPECT_TRUE (writing.getFolder().getChildFile ("Leads").getChildFile ("Saw.hrlprog").existsAsFile());
    EXPECT_EQ (358, listPresetFiles (defaultPresetFolder().getFullPathName()).size());

    // The unpack ends as any other: the start has filled the preset folder,
    // so its copy goes.
    EXPECT_FALSE (writing.moveIntoPlace());
}
