#pragma once

// Programs live as preset files (".hrlprog") in a folder tree: the preset
// folder, which the factory bank fills on first start.

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace harlune
{

/** Every walk of the preset folder (the list, the default program, the
    menu) stays within these: a link in the preset folder may lead to the
    root of the file system or a sample library, and the host waits for the
    walk while it builds the instrument. A real preset tree of a few thousand
    files in a few levels of folders is far inside them.

    A walk takes each folder's entries in the order of the list, so that
    what maxPresetWalkEntries leaves out is the end of that order; for that
    it reads a folder's names whole before it looks at any entry. The names
    read are bounded too, maxPresetWalkNames for the whole walk, well above
    the entries looked at: past it, a folder's listing is cut wherever the
    file system's own order happens to cut it. */
constexpr int maxPresetWalkEntries = 20000;
constexpr int maxPresetWalkNames = 5 * maxPresetWalkEntries;
constexpr int maxPresetFolderDepth = 8;

/** The factory bank, parsed. */
std::unique_ptr<juce::XmlElement> parseFactoryBank();

/** Writes the bank's programs into folder as preset files, one folder per
    category, as an unpack fills its folder. False at the first folder or
    file that cannot be written whole. */
bool writeBank (const juce::XmlElement& bank, const juce::File& folder);

/** Whether a file is a preset file by its name: ".hrlprog" in any letter
    case, as on the file systems presets are shared with, so a preset saved
    as "Pad.HRLPROG" is listed, stepped to and shown in the menu alike. */
bool isPresetFile (const juce::File& file);

/** A preset file that can be loaded: a regular file (after links) no larger
    than maxPresetFileBytes. Anything else by that name (a pipe, a device, a
    folder, a huge file) is neither listed nor loaded. */
bool isLoadablePresetFile (const juce::File& file);

/** Every loadable preset file of the tree under presetFolder, in natural order of
    their full paths without regard to letter case ("Pad 2" before "Pad 10").
    Folders reached through links count too, each folder once however many
    links lead to it. Built anew on every call; the walk keeps within the
    bounds above. What they leave out of a larger tree is the end of this
    order: the walk takes the tree's own files in it first, then the folders
    reached through links. */
juce::Array<juce::File> listPresetFiles (const juce::String& presetFolder);

/** Sorts files into the order of listPresetFiles. */
void sortPresetFiles (juce::Array<juce::File>& files);

/** The first loadable "default.hrlprog" (any letter case) of the walk that
    listPresetFiles makes: the tree's own folders in the list's order, then
    the folders reached through links; none if there is no such file. */
juce::File findDefaultProgramFile (const juce::String& presetFolder);

/** An entry of a folder in the preset tree. */
struct PresetFolderEntry
{
    juce::File file;
    bool isFolder = false; // a folder, or a link to one
};

/** The entries of folder in the order listPresetFiles sorts full paths in,
    a folder taken by its name and the separator, so that it stands where its
    files go among its neighbours; names that order takes as equal ("Pad" and
    "PAD") come in the order of their bytes. Reads no more than namesLeft
    names and takes those read off it (see maxPresetWalkNames). */
std::vector<PresetFolderEntry> readPresetFolderInOrder (const juce::File& folder, int& namesLeft);

/** The text of a preset file holding one program element: XML declaration,
    CRLF line ends, as the framework's writer formats it. */
juce::String presetFileText (const juce::XmlElement& root);

/** Writes presetFileText (root) into file as UTF-8 without a byte-order
    mark. An existing file is replaced only by a complete new one; false
    when the file could not be written whole (folder missing or read-only,
    disk full). */
bool writePresetFile (const juce::File& file, const juce::XmlElement& root);

} // namespace harlune
