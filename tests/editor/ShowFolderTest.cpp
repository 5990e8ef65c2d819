// "Show Presets Folder..." hands the folder to the desktop's opener: the
// path arrives as one argument, exactly as it is, no shell reads it, and the
// host is left with no child to reap.

#include "editor/PresetDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace harlune;

namespace
{
/** Puts a folder first on PATH for the test's lifetime, then restores PATH. */
class PathPrefix
{
public:
    explicit PathPrefix (const juce::File& folder)
    {
        const char* old = std::getenv ("PATH");
        if (old != nullptr)
            saved = old;
        const auto path = folder.getFullPathName().toStdString() + (saved ? ":" + *saved : std::string());
        setenv ("PATH", path.c_str(), 1);
    }

    ~PathPrefix()
    {
        if (saved)
            setenv ("PATH", saved->c_str(), 1);
        else
            unsetenv ("PATH");
    }

private:
    std::optional<std::string> saved;
};

/** Reads a record of NUL-terminated fields: the argument count, then each
    argument. */
std::vector<std::string> readFields (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    std::vector<std::string> fields;
    for (size_t start = 0, end; (end = bytes.find ('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back (bytes.substr (start, end - start));
    return fields;
}
} // namespace

TEST (ShowFolder, OpensTheFolderWithItsPathAsOneVerbatimArgumentAndLeavesNoChild)
{
    const test::ScratchFolder scratch;
    const auto record = scratch.folder.getChildFile ("record");
    const auto marker = scratch.folder.getChildFile ("expanded");

    // A stand-in opener that writes down the arguments it was given, and
    // moves the record into place whole.
    const auto bin = scratch.folder.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    const auto script = juce::String ("#!/bin/sh\n"
                                      "{ printf '%s\\0' \"$#\"; for a; do printf '%s\\0' \"$a\"; done; } > 'RECORD.part' &&\n"
                                      "mv 'RECORD.part' 'RECORD'\n")
                            .replace ("RECORD", record.getFullPathName());
    ASSERT_TRUE (opener.replaceWithText (script, false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    // Everything a shell would act on inside double quotes or outside them.
    // The marker's path brings slashes, so the folder lies a few levels down.
    const auto markerPath = marker.getFullPathName();
    const auto folder = scratch.folder.getChildFile ("x $(touch " + markerPath + ") `touch " + markerPath + "` \"dq\" 'sq' $HOME  y ");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.isDirectory());
    ASSERT_TRUE (folder.getFullPathName().endsWith (" ")); // a trimmed path would name another folder

    {
        const PathPrefix path (bin);
        createSystemPresetDialogs()->showFolder (folder);
    }

    for (int waited = 0; ! record.existsAsFile() && waited < 30000; waited += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (record.existsAsFile()) << "the opener was not started";

    const auto fields = readFields (record);
    ASSERT_EQ (fields.size(), 2u);
    EXPECT_EQ (fields[0], "1");
    EXPECT_EQ (fields[1], folder.getFullPathName().toStdString());

    EXPECT_FALSE (marker.exists()) << "a shell read the folder's name as commands";

    int status = 0;
    errno = 0;
    const auto reaped = waitpid (-1, &status, WNOHANG);
    EXPECT_EQ (reaped, -1) << "a child of the host is still running or was left unreaped";
    EXPECT_EQ (errno, ECHILD);
}
