#pragma once

// Every test process runs with a fresh HOME (see TestMain.cpp); these helpers
// give a test an empty folder inside it and wipe the settings between tests.

#include <juce_core/juce_core.h>

namespace harlune::test
{

/** An empty folder under the test's HOME, removed again by the destructor. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File ("~").getNonexistentChildFile ("scratch", {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

/** The settings file's folder under the test's HOME. */
inline juce::File settingsFolder()
{
    return juce::File ("~").getChildFile (".config").getChildFile ("Veskworks");
}

/** Removes every settings file and preset folder that an earlier test of this
    process left behind. */
inline void wipeUserData()
{
    settingsFolder().deleteRecursively();
}

} // namespace harlune::test
