#pragma once

// The preset menu: the commands, the MIDI and tuning switches and the tree of
// preset files under the preset folder, built anew on every click.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace harlune
{

class QelCore;

/** Builds the preset menu and remembers which preset file each of its file
    items stands for until the next build. */
class PresetMenuState
{
public:
    /** The menu's item ids; preset files take firstPresetId and up. */
    enum ItemId
    {
        savePresetId = 1,
        loadPresetId = 2,
        renamePresetId = 3,
        showPresetsFolderId = 5,
        movePresetsId = 7,
        deleteMidiMappingId = 8,
        disableProgramChangeId = 9,
        loadTuningId = 13,
        resetTuningId = 14,
        restoreSizeId = 15,
        keepMidiMappingId = 16,
        disableMidiOutputId = 17,
        firstPresetId = 100
    };

    /** Folders are numbered as a build enters them, the preset folder as 0;
        a folder numbered above this stays an empty submenu, so that a huge
        tree or one with a link back into itself still gives a menu. So does
        a folder deeper than maxPresetFolderDepth, and every folder once the
        build has looked at maxPresetWalkEntries entries or read
        maxPresetWalkNames names. */
    static constexpr int lastListedFolder = 1000;

    juce::PopupMenu buildMenu (QelCore& processor);

    /** Adds the loadable preset files directly in the folder (natural
        order) and then one submenu per subfolder, by name. */
    void addPresetFolder (juce::PopupMenu& menu, const juce::String& folderPath);

    /** The file behind a preset item of the last build; an id the build did
        not give out is remembered with an empty path. */
    juce::String getPathForId (int itemId);

    int itemCount = 0;
    std::map<int, juce::String> pathsById;
    juce::String currentPath;
    int folderCount = 0;

private:
    int depth = 0;       // of the folder being listed, below the preset folder
    int entriesLeft = 0; // entries the rest of the build may look at
    int namesLeft = 0;   // names the rest of the build may read
};

} // namespace harlune
