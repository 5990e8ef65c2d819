#include "editor/PresetMenu.h"

#include "processor/PresetFolder.h"
#include "processor/QelCore.h"

namespace harlune
{

juce::PopupMenu PresetMenuState::buildMenu (QelCore& processor)
{
    pathsById.clear();
    folderCount = 0;
    itemCount = 0;
    depth = 0;
    entriesLeft = maxPresetWalkEntries;
    namesLeft = maxPresetWalkNames;
    currentPath = processor.getCurrentProgramPath();

    const auto& settings = *processor.getSettings();

    juce::PopupMenu menu;
    menu.addItem (savePresetId, "Save Preset...", true, false);
    menu.addItem (loadPresetId, "Load Preset...", true, false);
    menu.addItem (renamePresetId, "Rename Preset...", true, false);
    menu.addItem (movePresetsId, "Move Presets Location...", true, false);
    menu.addItem (deleteMidiMappingId, "Delete MIDI Mapping", true, false);
    menu.addItem (disableProgramChangeId, "Disable MIDI Prg Change", true, settings.midiProgramChangeDisabled);
    menu.addItem (keepMidiMappingId, "Keep MIDI Mapping", true, processor.keepMidiMapping.load());
    menu.addItem (disableMidiOutputId, "Disable MIDI output", true, settings.midiOutputDisabled);

    juce::PopupMenu tuning;
    tuning.addItem (loadTuningId, "Load *.tun file...", true, false);
    tuning.addItem (resetTuningId, "Reset tuning", true, false);
    menu.addSubMenu ("Microtuning", std::move (tuning), true, nullptr, false);

    menu.addSeparator();
    menu.addItem (showPresetsFolderId, "Show Presets Folder...", true, false);
    menu.addItem (restoreSizeId, "Restore original plug-in size", true, false);
    menu.addSeparator();

    addPresetFolder (menu, processor.getPresetFolder());
    return menu;
}

void PresetMenuState::addPresetFolder (juce::PopupMenu& menu, const juce::String& folderPath)
{
    if (folderPath.isEmpty())
        return;

    const juce::File folder (juce::File::addTrailingSeparator (folderPath));

    if (folderCount++ > lastListedFolder || depth > maxPresetFolderDepth)
        return;

    // One listing gives both the files and the subfolders, in the order of
    // the preset list: the files come sorted as the list sorts them, and in
    // a folder too large for the budget the entries left out are the last.
    juce::Array<juce::File> files;
    juce::Array<juce::File> subfolders;
    for (const auto& entry : readPresetFolderInOrder (folder, namesLeft))
    {
        if (--entriesLeft < 0)
            break;

        if (entry.isFolder)
            subfolders.add (entry.file);
        else if (isLoadablePresetFile (entry.file))
            files.add (entry.file);
    }

    for (const auto& file : files)
    {
        const int id = firstPresetId + itemCount++;
        const auto path = file.getFullPathName();
        menu.addItem (id, file.getFileNameWithoutExtension(), true,
                      currentPath.isNotEmpty() && currentPath.equalsIgnoreCase (path));
        pathsById[id] = path;
    }

    // Folders by name, letter case aside, as the file systems the preset
    // tree comes from list them: a musician looks for "Bass" before "Strings",
    // and for "Bass" before "Bass FX", where the list's order (name and
    // separator) has them the other way round.
    struct NameOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareIgnoreCase (b.getFileName());
        }
    } byName;
    subfolders.sort (byName, true);

    for (const auto& subfolder : subfolders)
    {
        const auto path = subfolder.getFullPathName();

        juce::PopupMenu submenu;
        ++depth;
        addPresetFolder (submenu, path);
        --depth;

        // A plain prefix test: the folders "Bass" and "Bass FX" are both
        // ticked for a preset in "Bass FX".
        const bool onCurrentPath = currentPath.isNotEmpty() && currentPath.startsWith (path);

        // The framework greys out a submenu without items.
        menu.addSubMenu (subfolder.getFileName(), std::move (submenu), true, nullptr, onCurrentPath);
    }
}

juce::String PresetMenuState::getPathForId (int itemId)
{
    return pathsById[itemId];
}

} // namespace harlune
