// The files the instrument reads at someone else's word: the settings file,
// preset files and the preset folder, .tun files. Whatever stands under
// their names (a pipe, a link to a device, a file of gigabytes, XML nested
// beyond any reason, a link to a huge tree), building the instrument,
// program changes and loading return promptly with the documented fallback.

#include "processor/FileLock.h"
#include "processor/OutsideFile.h"
#include "processor/ParameterIds.h"
#include "processor/PresetFolder.h"
#include "processor/Settings.h"
#include "processor/SettingsFile.h"
#include "processor/TuningFile.h"
#include "support/CoreFixture.h"
#include "support/HostileFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace harlune;
using harlune::test::str;

namespace
{
juce::File settingsFile()
{
    return test::settingsFolder().getChildFile ("QEL-Harlune.xml");
}

/** Where the nth settings file that could not be read is kept. */
juce::File keptAside (int n)
{
    return settingsFile().getSiblingFile ("QEL-Harlune.xml.unreadable" + (n > 1 ? "-" + juce::String (n) : juce::String()));
}

juce::String settingsText (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n";
}

/** Elements nested levels deep, with a setting after them that a reader
    of the whole file would take. */
juce::String nestedSettings (int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return settingsText (text + "<VALUE name=\"midiprogramchangedisabled\" val=\"false\"/>");
}

/** What is at a path, without following a link: a kind and, for regular
    files, the bytes. */
juce::String whatIsAt (const juce::File& file)
{
    struct stat info;
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";
    if (S_ISLNK (info.st_mode))
        return "link to " + file.getLinkedTarget().getFullPathName();
    if (S_ISFIFO (info.st_mode))
        return "pipe";
    if (S_ISSOCK (info.st_mode))
        return "socket";
    if (S_ISDIR (info.st_mode))
        return "folder";

    juce::MemoryBlock bytes;
    if (info.st_size > 16 * maxSettingsFileBytes)
        return "file of " + juce::String ((juce::int64) info.st_size) + " bytes";
    file.loadFileAsData (bytes);
    return "file: " + bytes.toString();
}

/** A local socket bound at file, which open() refuses with ENXIO. */
bool makeSocket (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (! file.getParentDirectory().createDirectory() || path.size() >= sizeof (address.sun_path))
        return false;
    path.copy (address.sun_path, path.size());

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    if (fd >= 0)
        ::close (fd);
    return bound;
}

/** A link at file that leads nowhere. */
bool makeDanglingLink (const juce::File& file)
{
    return file.getParentDirectory().createDirectory() && juce::File ("/nonexistent").createSymbolicLink (file, true);
}

/** A link at file that leads to itself. */
bool makeLinkLoop (const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    return file.getParentDirectory().createDirectory() && ::symlink (path, path) == 0;
}

struct HostileSettingsTest : ::testing::Test
{
    void SetUp() override { test::wipeUserData(); }
    void TearDown() override { test::wipeUserData(); }
};

using HostilePresetsTest = test::CoreFixture;
}

TEST_F (HostileSettingsTest, ASettingsFileThatCannotBeUsedGivesTheDefaultsAndIsKeptAsideWhenASettingChanges)
{
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> make;
        bool writableAfterwards;
    };
    const auto text = [] (const juce::String& content)
    {
        return [content] (const juce::File& file)
        { return file.getParentDirectory().createDirectory() && file.replaceWithText (content); };
    };
    std::string manyKeys;
    for (int i = 0; i < 5000; ++i)
        manyKeys += "<VALUE name=\"key" + std::to_string (i) + "\" val=\"" + std::to_string (i) + "\"/>";

    const Case cases[] = {
        { "nested deeper than any settings file", text (nestedSettings (9000)), true },
        { "nested 50,000 levels deep", text (nestedSettings (50000)), true },
        { "a DOCTYPE", text ("<!DOCTYPE PROPERTIES [<!ENTITY a \"b\">]>" + settingsText ("<VALUE name=\"midiprogramchangedisabled\" val=\"false\"/>")), true },
        { "not XML", text ("midiprogramchangedisabled=false\n"), true },
        { "another root element", text ("<qel><VALUE name=\"midiprogramchangedisabled\" val=\"false\"/></qel>"), true },
        { "larger than any settings file", text (settingsText (juce::String (manyKeys) + "<VALUE name=\"midiprogramchangedisabled\" val=\"false\"/>")), true },
        { "a pipe", test::makePipe, true },
        { "a link to a device", test::makeEndlessLink, true },
        { "a link that leads nowhere", makeDanglingLink, true },
        { "a folder", [] (const juce::File& file)
          { return file.createDirectory(); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::wipeUserData();
        ASSERT_TRUE (c.make (settingsFile()));
        const auto before = whatIsAt (settingsFile());

        // The plug-in reads the file while the host builds it, on whatever
        // thread and stack the host gives it.
        const auto [programChangeDisabled, outputDisabled, hasScale] = test::returnsInTime ([]
                                                                                            {
            Settings settings;
            return std::tuple (settings.midiProgramChangeDisabled, settings.midiOutputDisabled,
                               settings.getUserSettings().containsKey (ParameterIds::scale)); },
                                                                                            256 * 1024);
        EXPECT_TRUE (programChangeDisabled);
        EXPECT_FALSE (outputDisabled);
        EXPECT_FALSE (hasScale);
        EXPECT_EQ (before, whatIsAt (settingsFile()));

        test::returnsInTime ([]
                             {
            Settings settings;
            settings.setScale (1.5f); });

        // The save keeps what stood there, as it was, beside the new file.
        if (c.writableAfterwards)
        {
            EXPECT_TRUE (whatIsAt (settingsFile()).startsWith ("file: ")) << whatIsAt (settingsFile());
            Settings reopened;
            EXPECT_EQ (1.5, reopened.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));
            EXPECT_EQ (before, whatIsAt (keptAside (1)));
        }
        else
        {
            EXPECT_EQ (before, whatIsAt (settingsFile()));
            EXPECT_EQ (str ("nothing"), whatIsAt (keptAside (1)));
        }
    }
}

TEST_F (HostileSettingsTest, EachUnreadableFileIsKeptUnderANameOfItsOwnAndWithNoNameFreeASaveWritesNothing)
{
    const auto unreadable = [] (const juce::String& content)
    {
        EXPECT_TRUE (settingsFile().replaceWithText (content));
        return whatIsAt (settingsFile());
    };
    const auto changeAndSave = []
    {
        SettingsFile settings (settingsFile(), true);
        settings.setValue (ParameterIds::scale, 1.5);
        return settings.saveIfNeeded();
    };
    ASSERT_TRUE (test::settingsFolder().createDirectory());

    // A second file that cannot be read goes beside the first, which stays
    // as it was.
    const auto first = unreadable ("<!DOCTYPE PROPERTIES>" + settingsText ({}));
    ASSERT_TRUE (changeAndSave());
    const auto second = unreadable (nestedSettings (300));
    ASSERT_TRUE (changeAndSave());
    EXPECT_EQ (first, whatIsAt (keptAside (1)));
    EXPECT_EQ (second, whatIsAt (keptAside (2)));

    // Whatever stands under a name takes it: a link that leads nowhere, a
    // folder, a file.
    ASSERT_TRUE (juce::File ("/nonexistent").createSymbolicLink (keptAside (3), true));
    ASSERT_TRUE (keptAside (4).createDirectory());
    for (int n = 5; n <= 10; ++n)
        ASSERT_TRUE (keptAside (n).replaceWithText ("taken " + juce::String (n)));

    // With no name free, nothing is written and nothing moved.
    const auto third = unreadable ("midiprogramchangedisabled=false");
    juce::StringArray taken;
    for (int n = 1; n <= 10; ++n)
        taken.add (whatIsAt (keptAside (n)));

    EXPECT_FALSE (changeAndSave());
    EXPECT_EQ (third, whatIsAt (settingsFile()));
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ (taken[n - 1], whatIsAt (keptAside (n))) << n;
    EXPECT_EQ (str ("nothing"), whatIsAt (keptAside (11)));

    // A name made free again is used.
    ASSERT_TRUE (keptAside (7).deleteFile());
    EXPECT_TRUE (changeAndSave());
    EXPECT_EQ (third, whatIsAt (keptAside (7)));
    EXPECT_EQ (1.5, SettingsFile (settingsFile(), true).getDoubleValue (ParameterIds::scale));
}

//==============================================================================
// Saves that do not take turns (a file system without locks, a user who
// cannot write the lock file on a network home) may meet between judging a
// file and moving it aside. The product's renames that replace nothing go
// through renameat2, and this executable's own definition takes the calls,
// so that a test can put another instance's save right before one.

namespace
{
std::function<void (const juce::String& from, const juce::String& to)> beforeRenameWithoutReplacing;

/** Runs before every rename without replacing while it lives. */
struct BeforeRenameWithoutReplacing
{
    explicit BeforeRenameWithoutReplacing (std::function<void (const juce::String&, const juce::String&)> action)
    {
        beforeRenameWithoutReplacing = std::move (action);
    }
    ~BeforeRenameWithoutReplacing() { beforeRenameWithoutReplacing = nullptr; }
};
}

extern "C" int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    using RenameAt2 = int (*) (int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<RenameAt2> (::dlsym (RTLD_NEXT, "renameat2"));
    if (beforeRenameWithoutReplacing)
        beforeRenameWithoutReplacing (juce::CharPointer_UTF8 (from), juce::CharPointer_UTF8 (to));
    return real (fromFolder, from, toFolder, to, flags);
}

TEST_F (HostileSettingsTest, OnlyTheFileJudgedUnreadableIsMovedAside)
{
    // Two other instances save too, each judging the same file as this one:
    // the first moves it aside and writes its own setting in its place right
    // before this one moves the file aside; the second, in one case, writes
    // a file of its own just after this one has moved the first's away.
    const auto unreadable = "<!DOCTYPE PROPERTIES>" + settingsText ({});
    const auto firstsSave = settingsText ("<VALUE name=\"midioutputdisabled\" val=\"1\"/>");
    const auto secondsSave = settingsText ("<VALUE name=\"midiprogramchangedisabled\" val=\"false\"/>");
    struct Case
    {
        const char* what;
        bool secondSaves;
        const char* outputDisabled;
        const char* programChangeDisabled;
        bool firstsKeptAside;
    };
    const Case cases[] = {
        { "the first instance's file goes back and is saved into", false, "1", "", false },
        { "where the second's stands in its place, it stays whole aside", true, "", "false", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::wipeUserData();
        ASSERT_TRUE (test::settingsFolder().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (unreadable));
        const auto unreadableFile = whatIsAt (settingsFile());

        SettingsFile settings (settingsFile(), true);
        settings.setValue (ParameterIds::scale, 1.5);
        bool firstSaved = false, secondSaved = false;
        juce::String firstsFile;
        {
            const BeforeRenameWithoutReplacing others ([&] (const juce::String& from, const juce::String& to)
                                                       {
                if (! firstSaved && to.contains (".unreadable"))
                {
                    firstSaved = true;
                    EXPECT_EQ (0, std::rename (from.toRawUTF8(), to.toRawUTF8()));
                    EXPECT_TRUE (settingsFile().replaceWithText (firstsSave));
                    firstsFile = whatIsAt (settingsFile());
                }
                else if (c.secondSaves && ! secondSaved && from.contains (".unreadable"))
                {
                    secondSaved = true;
                    EXPECT_TRUE (settingsFile().replaceWithText (secondsSave));
                } });
            EXPECT_TRUE (settings.saveIfNeeded());
        }
        ASSERT_TRUE (firstSaved);

        const SettingsFile after (settingsFile(), true);
        EXPECT_EQ (1.5, after.getDoubleValue (ParameterIds::scale));
        EXPECT_EQ (str (c.outputDisabled), after.getValue (ParameterIds::midioutputdisabled));
        EXPECT_EQ (str (c.programChangeDisabled), after.getValue (ParameterIds::midiprogramchangedisabled));
        EXPECT_EQ (unreadableFile, whatIsAt (keptAside (1)));
        EXPECT_EQ (c.firstsKeptAside ? firstsFile : str ("nothing"), whatIsAt (keptAside (2)));
        EXPECT_EQ (str ("nothing"), whatIsAt (keptAside (3)));
    }
}

TEST_F (HostileSettingsTest, ASaveThatCannotHaveItsTurnWritesNothingAndIsTriedAgainAtTheNext)
{
    // Saves take turns through a lock file beside the settings file. What
    // stands under its name, or an instance that holds its turn for ever,
    // never stalls a save for long nor leaves a half-written file; the
    // change stays in memory and goes into the file at the next save that
    // has its turn.
    const auto lockFile = test::settingsFolder().getChildFile (".QEL-Harlune.xml.lock");
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> make;
        bool othersTurn;
    };
    const Case cases[] = {
        { "a pipe", test::makePipe, false },
        { "a link to a device", test::makeEndlessLink, false },
        { "a folder", [] (const juce::File& file)
          { return file.createDirectory().wasOk(); },
          false },
        { "another instance holding its turn", [] (const juce::File& file)
          { return file.getParentDirectory().createDirectory().wasOk(); },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::wipeUserData();
        ASSERT_TRUE (c.make (lockFile));

        Settings settings;
        {
            const FileLock otherTurn (lockFile, 0);
            EXPECT_EQ (c.othersTurn, otherTurn.isLocked());
            test::returnsInTime ([&settings]
                                 { settings.setScale (1.5f); });
        }
        EXPECT_EQ (str ("nothing"), whatIsAt (settingsFile()));

        lockFile.deleteRecursively();
        settings.setMidiOutputDisabled (true);
        Settings reopened;
        EXPECT_EQ (1.5, reopened.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));
        EXPECT_TRUE (reopened.midiOutputDisabled);
    }
}

//==============================================================================
// A read that fails tells nothing about the file: a host that has used up
// its descriptors, a network home that timed out.

namespace
{
/** Has the reader's calls of one kind fail with error from the nth on,
    while it lives. */
struct FailingOutsideRead
{
    FailingOutsideRead (OutsideReadCall call, int error, int nth)
    {
        fault = { call, error, nth };
        seen = 0;
        outsideReadFault = inject;
    }
    ~FailingOutsideRead() { outsideReadFault = nullptr; }

    struct Fault
    {
        OutsideReadCall call;
        int error, nth;
    };
    static inline Fault fault {};
    static inline int seen = 0;

    static int inject (OutsideReadCall call)
    {
        return call == fault.call && ++seen >= fault.nth ? fault.error : 0;
    }
};

struct ChildSave
{
    bool saved, reachedRead;
};

/** settings.saveIfNeeded() in a child process in which every descriptor
    under its limit (RLIMIT_NOFILE, lowered to a little above those open) is
    in use but descriptorsLeft. None if that could not be set up. */
std::optional<ChildSave> saveInChildWithDescriptorsLeft (SettingsFile& settings, int descriptorsLeft)
{
    enum : int
    {
        saved = 1,
        reachedRead = 2,
        notSetUp = 4
    };
    static bool readStarted = false;

    const auto child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
    {
        std::vector<int> taken;
        rlimit limit;
        const int lowest = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0 || ::getrlimit (RLIMIT_NOFILE, &limit) != 0)
            std::_Exit (notSetUp);
        limit.rlim_cur = std::min (limit.rlim_max, (rlim_t) lowest + 64);
        if (::setrlimit (RLIMIT_NOFILE, &limit) != 0)
            std::_Exit (notSetUp);

        taken.push_back (lowest);
        for (int fd; (fd = ::fcntl (lowest, F_DUPFD_CLOEXEC, 0)) >= 0;)
            taken.push_back (fd);
        if (errno != EMFILE || (int) taken.size() < descriptorsLeft)
            std::_Exit (notSetUp);
        for (int i = 0; i < descriptorsLeft; ++i)
        {
            ::close (taken.back());
            taken.pop_back();
        }

        // The hook only looks: whether the save got past its turn to its
        // read.
        outsideReadFault = [] (OutsideReadCall call)
        {
            readStarted = readStarted || call == OutsideReadCall::open;
            return 0;
        };
        const bool landed = settings.saveIfNeeded();
        std::_Exit ((landed ? saved : 0) | (readStarted ? reachedRead : 0));
    }

    int status = 0;
    if (::waitpid (child, &status, 0) != child || ! WIFEXITED (status) || (WEXITSTATUS (status) & notSetUp) != 0)
        return std::nullopt;
    return ChildSave { (WEXITSTATUS (status) & saved) != 0, (WEXITSTATUS (status) & reachedRead) != 0 };
}
}

TEST (OutsideReadTest, ANameThatCannotBeReadIsRefusedOnlyForWhatStandsThere)
{
    // What stat or lstat sees decides where open or a later call failed:
    // only something that is no regular file of the size is refused; a
    // regular file whose read failed is failed, whatever the reason.
    test::ScratchFolder scratch;
    const auto regular = [] (juce::int64 bytes)
    {
        return [bytes] (const juce::File& file)
        { return file.replaceWithText (juce::String::repeatedString ("x", (int) bytes)); };
    };
    const auto nothing = [] (const juce::File&)
    { return true; };
    using Verdict = OutsideRead::Verdict;
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> make;
        std::optional<FailingOutsideRead::Fault> fault;
        Verdict verdict;
    };
    const Case cases[] = {
        { "a regular file", regular (100), {}, Verdict::read },
        { "nothing", nothing, {}, Verdict::missing },
        { "nothing, nor its folder", [] (const juce::File& file)
          { return file.getParentDirectory().deleteRecursively(); },
          {},
          Verdict::missing },
        { "a regular file too large", regular (101), {}, Verdict::refused },
        { "a folder", [] (const juce::File& file)
          { return file.createDirectory().wasOk(); },
          {},
          Verdict::refused },
        { "a pipe", test::makePipe, {}, Verdict::refused },
        { "a socket (ENXIO)", makeSocket, {}, Verdict::refused },
        { "a link to a device", test::makeEndlessLink, {}, Verdict::refused },
        { "a link that leads nowhere (ENOENT)", makeDanglingLink, {}, Verdict::refused },
        { "a link that leads to itself (ELOOP)", makeLinkLoop, {}, Verdict::refused },
        { "a regular file this user may not read (EACCES)", regular (100), FailingOutsideRead::Fault { OutsideReadCall::open, EACCES, 1 }, Verdict::failed },
        { "a regular file, no descriptor left (EMFILE)", regular (100), FailingOutsideRead::Fault { OutsideReadCall::open, EMFILE, 1 }, Verdict::failed },
        { "a regular file too large, no descriptor left", regular (101), FailingOutsideRead::Fault { OutsideReadCall::open, EMFILE, 1 }, Verdict::refused },
        { "a pipe, no descriptor left", test::makePipe, FailingOutsideRead::Fault { OutsideReadCall::open, EMFILE, 1 }, Verdict::refused },
        { "a link that leads nowhere, no descriptor left", makeDanglingLink, FailingOutsideRead::Fault { OutsideReadCall::open, EMFILE, 1 }, Verdict::refused },
        { "nothing, no descriptor left", nothing, FailingOutsideRead::Fault { OutsideReadCall::open, EMFILE, 1 }, Verdict::missing },
        { "a regular file, fstat fails (ENOMEM)", regular (100), FailingOutsideRead::Fault { OutsideReadCall::fstat, ENOMEM, 1 }, Verdict::failed },
        { "a regular file, read fails (EIO)", regular (100), FailingOutsideRead::Fault { OutsideReadCall::read, EIO, 1 }, Verdict::failed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = scratch.folder.getChildFile ("folder");
        test::removeTree (folder);
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("file.xml");
        ASSERT_TRUE (c.make (file));

        std::optional<FailingOutsideRead> fault;
        if (c.fault.has_value())
            fault.emplace (c.fault->call, c.fault->error, c.fault->nth);
        const auto read = readOutsideFile (file, 100);
        EXPECT_EQ ((int) c.verdict, (int) read.verdict);
        EXPECT_EQ (c.verdict == Verdict::read ? juce::String::repeatedString ("x", 100) : juce::String(), read.text);
    }
}

TEST_F (HostileSettingsTest, ASaveWhoseReadFailsMovesAndWritesNothingAndLandsAtTheNext)
{
    // Each a save of this instance whose read of the file fails after
    // another instance stored a setting: it returns false and leaves the
    // folder as it was; the next save lands its change beside the other's.
    const auto failing = [] (OutsideReadCall call, int error, int nth)
    {
        return [=] (SettingsFile& settings)
        {
            const FailingOutsideRead fault (call, error, nth);
            return settings.saveIfNeeded();
        };
    };
    struct Case
    {
        const char* what;
        std::function<bool (SettingsFile&)> save;
    };
    const Case cases[] = {
        { "no descriptor left in the process", failing (OutsideReadCall::open, EMFILE, 1) },
        { "none left in the system", failing (OutsideReadCall::open, ENFILE, 1) },
        { "no memory to open it", failing (OutsideReadCall::open, ENOMEM, 1) },
        { "a regular file this user may not read", failing (OutsideReadCall::open, EACCES, 1) },
        { "no memory to look at what was opened", failing (OutsideReadCall::fstat, ENOMEM, 1) },
        { "EIO on the first read", failing (OutsideReadCall::read, EIO, 1) },
        { "EIO once the bytes are in", failing (OutsideReadCall::read, EIO, 2) },
        { "no memory to read", failing (OutsideReadCall::read, ENOMEM, 1) },
        { "the process's descriptor limit reached",
          [] (SettingsFile& settings)
          {
              // As few descriptors left as let the save have its turn and
              // start its read.
              for (int left = 0; left < 16; ++left)
              {
                  const auto save = saveInChildWithDescriptorsLeft (settings, left);
                  if (! save.has_value())
                  {
                      ADD_FAILURE() << "could not use up the descriptors of a child process";
                      return true;
                  }
                  if (save->reachedRead || save->saved)
                      return save->saved;
              }
              ADD_FAILURE() << "no save started its read";
              return true;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::wipeUserData();
        ASSERT_TRUE (test::settingsFolder().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (settingsText ("<VALUE name=\"midioutputdisabled\" val=\"1\"/>")));

        SettingsFile settings (settingsFile(), true);
        settings.setValue (ParameterIds::scale, 1.5);
        {
            SettingsFile other (settingsFile(), true);
            other.setValue (ParameterIds::midiprogramchangedisabled, "false");
            ASSERT_TRUE (other.saveIfNeeded());
        }
        const auto file = whatIsAt (settingsFile());
        const auto entries = test::entriesOf (test::settingsFolder());

        EXPECT_FALSE (c.save (settings));
        EXPECT_EQ (file, whatIsAt (settingsFile()));
        EXPECT_EQ (entries, test::entriesOf (test::settingsFolder()));

        EXPECT_TRUE (settings.saveIfNeeded());
        const SettingsFile after (settingsFile(), true);
        EXPECT_EQ (1.5, after.getDoubleValue (ParameterIds::scale));
        EXPECT_EQ (str ("1"), after.getValue (ParameterIds::midioutputdisabled));
        EXPECT_EQ (str ("false"), after.getValue (ParameterIds::midiprogramchangedisabled));
        EXPECT_EQ (entries, test::entriesOf (test::settingsFolder()));
    }
}

TEST_F (HostileSettingsTest, TheWholeProcessorStartsWithADeeplyNestedSettingsFile)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (nestedSettings (9000)));

    const auto name = test::returnsInTime ([]
                                           { return QelCore().getCurrentProgramName(); },
                                           512 * 1024);
    EXPECT_EQ (str ("Startup"), name);
}

TEST_F (HostilePresetsTest, PresetFilesThatAreNoRegularFilesOrTooLargeAreNeitherListedNorLoaded)
{
    destroyCore();
    test::wipeUserData();

    const auto folder = defaultPresetFolder();
    ASSERT_TRUE (test::makePipe (folder.getChildFile ("a.hrlprog")));
    ASSERT_TRUE (test::makeEndlessLink (folder.getChildFile ("b.hrlprog")));
    ASSERT_TRUE (test::makeSparseFile (folder.getChildFile ("c.hrlprog"), 60 * 1024 * 1024));
    ASSERT_TRUE (test::makeSparseFile (folder.getChildFile ("d.hrlprog"), maxPresetFileBytes + 1));
    const auto playable = folder.getChildFile ("e.hrlprog");
    ASSERT_TRUE (playable.replaceWithText ("<qel><programs><program volume='0.25'/></programs></qel>"));
    for (const char* name : { "default.hrlprog", "Pads/Default.hrlprog" })
        ASSERT_TRUE (test::makePipe (folder.getChildFile (name)));
    ASSERT_TRUE (test::makeEndlessLink (folder.getChildFile ("Leads/DEFAULT.hrlprog")));

    // None of the default programs can be loaded: the instrument starts with
    // its own defaults.
    core = test::returnsInTime ([]
                                { return std::make_unique<QelCore>(); });
    EXPECT_EQ (str ("Startup"), core->getCurrentProgramName());

    const auto files = test::returnsInTime ([this]
                                            { return listPresetFiles (*core); });
    ASSERT_EQ (1, files.size());
    EXPECT_EQ (playable, files[0]);

    // Program change 0 is the first file that can be loaded.
    test::returnsInTime ([this]
                         { loadPresetByIndex (*core, 0); });
    EXPECT_EQ (playable.getFullPathName(), core->getCurrentProgramPath());
    EXPECT_FLOAT_EQ (0.25f, value (ParameterIds::volume));

    // Named directly (the load dialog, a menu entry of a moment ago), such a
    // file loads nothing and only becomes the current path.
    for (const char* name : { "a.hrlprog", "b.hrlprog", "c.hrlprog", "d.hrlprog" })
    {
        const auto file = folder.getChildFile (name);
        test::returnsInTime ([this, file]
                             { core->loadPresetFile (file); });
        EXPECT_EQ (file.getFullPathName(), core->getCurrentProgramPath()) << name;
        EXPECT_FLOAT_EQ (0.25f, value (ParameterIds::volume)) << name;
    }
}

TEST_F (HostilePresetsTest, TuningFilesThatAreNoRegularFilesOrTooLargeGiveEqualTemperament)
{
    test::ScratchFolder scratch;
    const auto pipe = scratch.folder.getChildFile ("pipe.tun");
    const auto endless = scratch.folder.getChildFile ("endless.tun");
    const auto huge = scratch.folder.getChildFile ("huge.tun");
    ASSERT_TRUE (test::makePipe (pipe));
    ASSERT_TRUE (test::makeEndlessLink (endless));
    ASSERT_TRUE (test::makeSparseFile (huge, maxTuningFileBytes + 1));

    for (const auto& file : { pipe, endless, huge })
    {
        SCOPED_TRACE (file.getFileName());
        tuningTable()[60] = 61.0f;
        test::returnsInTime ([this, file]
                             { core->loadTuningFile (file); });
        for (int note = 0; note < 128; ++note)
            ASSERT_EQ ((float) note, tuningTable()[note]) << note;
    }
}

TEST_F (HostilePresetsTest, WalksOfThePresetFolderStayWithinTheirBounds)
{
    destroyCore();
    test::wipeUserData();
    test::ScratchFolder scratch;

    // A real tree, a chain of folders deeper than any real one, and a link
    // to a huge tree outside.
    const auto folder = defaultPresetFolder();
    juce::StringArray expected;
    for (const char* name : { "Bass/Deep.hrlprog", "Bass/Round.hrlprog", "Pads/Glass.hrlprog" })
    {
        ASSERT_TRUE (folder.getChildFile (name).create());
        expected.add (name);
    }

    juce::String chain = "Chain";
    for (int depth = 1; depth <= maxPresetFolderDepth + 4; ++depth)
    {
        const auto name = chain + "/p" + juce::String (depth) + ".hrlprog";
        ASSERT_TRUE (folder.getChildFile (name).create());
        if (depth <= maxPresetFolderDepth)
            expected.add (name);
        chain << "/" << juce::String (depth);
    }

    const auto huge = scratch.folder.getChildFile ("huge");
    const int hugeCount = maxPresetWalkEntries + 1000;
    ASSERT_TRUE (huge.createDirectory());
    for (int i = 0; i < hugeCount; ++i)
        ASSERT_TRUE (huge.getChildFile (juce::String (i) + ".hrlprog").create());
    ASSERT_TRUE (huge.createSymbolicLink (folder.getChildFile ("zz_huge"), true));

    core = test::returnsInTime ([]
                                { return std::make_unique<QelCore>(); });
    const auto files = test::returnsInTime ([this]
                                            { return listPresetFiles (*core); });

    juce::StringArray listedOwn;
    int listedFromHuge = 0;
    for (const auto& file : files)
    {
        if (file.isAChildOf (folder.getChildFile ("zz_huge")))
            ++listedFromHuge;
        else
            listedOwn.add (file.getRelativePathFrom (folder));
    }

    // The tree's own files come first and are all there, down to the
    // deepest level walked; the huge tree gives what the rest allows.
    expected.sort (true);
    listedOwn.sort (true);
    EXPECT_EQ (expected.joinIntoString (", "), listedOwn.joinIntoString (", "));
    EXPECT_GT (listedFromHuge, 0);
    EXPECT_LT (listedFromHuge, hugeCount);
    EXPECT_LE (files.size(), maxPresetWalkEntries);
}
