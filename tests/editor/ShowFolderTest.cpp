// "Show Presets Folder..." hands the folder to the desktop's opener: the
// path arrives as one argument, exactly as it is, no shell reads it, the
// host is left with no child to reap, and the opener holds nothing of the
// host: no descriptor but 0 to 2, no blocked or ignored signal.

#include "editor/PresetDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace harlune;

namespace
{
/** Sets PATH (or unsets it, for nothing) for the test's lifetime, then
    restores it. */
class ScopedPath
{
public:
    explicit ScopedPath (const std::optional<std::string>& path)
    {
        if (const char* old = std::getenv ("PATH"))
            saved = old;
        if (path)
            setenv ("PATH", path->c_str(), 1);
        else
            unsetenv ("PATH");
    }

    ~ScopedPath()
    {
        if (saved)
            setenv ("PATH", saved->c_str(), 1);
        else
            unsetenv ("PATH");
    }

private:
    std::optional<std::string> saved;
};

/** A folder "bin" holding the stand-in opener (tests/support/OpenerProbe.cpp)
    as xdg-open; it writes its record beside itself. */
struct StandInOpener
{
    StandInOpener()
    {
        bin.createDirectory();
        opener = bin.getChildFile ("xdg-open");
        ready = symlink (HARLUNE_OPENER_PROBE, opener.getFullPathName().toRawUTF8()) == 0;
    }

    /** The opener's record: its argument count, its arguments, then what it
        inherited. Empty when it did not run within 30 seconds. */
    std::vector<std::string> waitForRecord() const
    {
        const auto record = bin.getChildFile ("record");
        for (int waited = 0; ! record.existsAsFile() && waited < 30000; waited += 10)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        std::ifstream in (record.getFullPathName().toStdString(), std::ios::binary);
        const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

        std::vector<std::string> fields;
        for (size_t start = 0, end; (end = bytes.find ('\0', start)) != std::string::npos; start = end + 1)
            fields.push_back (bytes.substr (start, end - start));
        return fields;
    }

    test::ScratchFolder scratch;
    juce::File bin = scratch.folder.getChildFile ("bin");
    juce::File opener;
    bool ready = false;
};

void expectNoChildLeft()
{
    int status = 0;
    errno = 0;
    const auto reaped = waitpid (-1, &status, WNOHANG);
    EXPECT_EQ (reaped, -1) << "a child of the host is still running or was left unreaped";
    EXPECT_EQ (errno, ECHILD);
}
} // namespace

TEST (ShowFolder, OpensTheFolderWithItsPathAsOneVerbatimArgumentAndLeavesNoChild)
{
    const StandInOpener standIn;
    ASSERT_TRUE (standIn.ready);
    const auto marker = standIn.scratch.folder.getChildFile ("expanded");

    // Everything a shell would act on inside double quotes or outside them.
    // The marker's path brings slashes, so the folder lies a few levels down.
    const auto markerPath = marker.getFullPathName();
    const auto folder = standIn.scratch.folder.getChildFile ("x $(touch " + markerPath + ") `touch " + markerPath + "` \"dq\" 'sq' $HOME  y ");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.isDirectory());
    ASSERT_TRUE (folder.getFullPathName().endsWith (" ")); // a trimmed path would name another folder

    {
        const ScopedPath path (standIn.bin.getFullPathName().toStdString());
        createSystemPresetDialogs()->showFolder (folder);
    }

    const auto fields = standIn.waitForRecord();
    ASSERT_GE (fields.size(), 2u) << "the opener was not started";
    EXPECT_EQ (fields[0], "1");
    EXPECT_EQ (fields[1], folder.getFullPathName().toStdString());

    EXPECT_FALSE (marker.exists()) << "a shell read the folder's name as commands";
    expectNoChildLeft();
}

TEST (ShowFolder, TheOpenerHoldsNoDescriptorAndNoSignalStateOfTheHost)
{
    const StandInOpener standIn;
    ASSERT_TRUE (standIn.ready);

    // The host holds a pipe opened without close-on-exec, blocks SIGTERM on
    // the thread that opens the folder and ignores SIGPIPE, as hosts do.
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    sigset_t term, previousMask;
    sigemptyset (&term);
    sigaddset (&term, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &term, &previousMask);
    const auto previousPipeAction = std::signal (SIGPIPE, SIG_IGN);

    {
        const ScopedPath path (standIn.bin.getFullPathName().toStdString());
        createSystemPresetDialogs()->showFolder (standIn.scratch.folder);
    }

    std::signal (SIGPIPE, previousPipeAction);
    pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    close (pipeEnds[0]);
    close (pipeEnds[1]);

    // Its standard streams lead nowhere: it cannot hold the host's output
    // open for as long as a file manager it started runs.
    const std::vector<std::string> expected { "1", standIn.scratch.folder.getFullPathName().toStdString(),
                                              "open: 0 1 2", "blocked:", "ignored:",
                                              "0 /dev/null", "1 /dev/null", "2 /dev/null" };
    EXPECT_EQ (standIn.waitForRecord(), expected);
    expectNoChildLeft();
}

TEST (ShowFolder, TheOpenerIsLookedForInTheDefaultPathWhenPathIsUnset)
{
    // PATH unset: the system's default path, where sh lies (/bin first).
    // PATH empty or relative: no folder at all.
    const StandInOpener standIn;
    ASSERT_TRUE (standIn.ready);

    const struct
    {
        std::optional<std::string> path;
        const char* name;
        std::string found;
    } cases[] = {
        { std::nullopt, "sh", "/bin/sh" },
        { "", "sh", "" },
        { "bin:.", "sh", "" },
        { "/nonexistent::" + standIn.bin.getFullPathName().toStdString(), "xdg-open", standIn.opener.getFullPathName().toStdString() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path ? "PATH=" + *c.path : std::string ("PATH unset"));
        const ScopedPath path (c.path);
        EXPECT_EQ (findExecutable (c.name), c.found);
    }
}
