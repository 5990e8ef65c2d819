#pragma once

// Every test process runs with a fresh HOME (see TestMain.cpp); these helpers
// give a test an empty folder inside it and wipe the settings between tests.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>

namespace harlune::test
{

/** Removes a folder and everything in it, by the bytes of the names: the
    framework's own removal cannot name a file whose name is not UTF-8,
    which some tests make. Links are removed, not followed. */
inline void removeTree (const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}

/** An empty folder under the test's HOME, removed again by the destructor. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File ("~").getNonexistentChildFile ("scratch", {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { removeTree (folder); }

    juce::File folder;
};

/** The settings file's folder under the test's HOME. */
inline juce::File settingsFolder()
{
    return juce::File ("~").getChildFile (".config").getChildFile ("Veskworks");
}

/** Where the presets are unpacked by default under the test's HOME. */
inline juce::File defaultPresetFolder()
{
    return settingsFolder().getChildFile ("QEL-Harlune").getChildFile ("presets");
}

/** The names in folder (hidden ones too), sorted and joined by ", ". */
inline juce::String entriesOf (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names.joinIntoString (", ");
}

/** Removes every settings file and preset folder that an earlier test of this
    process left behind. */
inline void wipeUserData()
{
    removeTree (settingsFolder());
}

/** Ends a death test's child with 0 if ok, else 1. _Exit skips the
    process's cleanup (a crash in it is not the case's), TestMain's removal
    of the HOME it made among it, so that is done here. */
[[noreturn]] inline void exitChild (bool ok)
{
    if (const char* home = std::getenv ("HOME"); home != nullptr && juce::String (home).startsWith ("/tmp/harlune-"))
        removeTree (juce::File (home));
    std::_Exit (ok ? 0 : 1);
}

} // namespace harlune::test
