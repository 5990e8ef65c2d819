/*
 * Keeps the instrument's per-user switches and folders in a properties file that falls back to a
 * copy shared by all users. The constructor opens both files and caches the two MIDI switches in
 * plain members, which readers can use without taking a file lock. Each setter updates its cached
 * member and writes the user file at once through store. Stored paths are checked against the
 * disk, and any that is missing, relative or gone gives way to the preset folder. That folder is
 * itself chosen, in order, from a folder beside the plug-in, a user-chosen folder and the settings
 * file's own folder.
 */
#include "processor/Settings.h"

#include "engine/NumberText.h"
#include "processor/ParameterIds.h"

namespace harlune
{

Settings::Settings()
{
    options.applicationName = "QEL-Harlune";
    options.filenameSuffix = "xml";
#if JUCE_LINUX || JUCE_BSD
    // JUCE would put the folder straight into the home folder on Linux; the
    // user's application-data folder there is ~/.config.
    options.folderName = ".config/Veskworks";
#else
    options.folderName = "Veskworks";
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;

    // The framework's own file locations, so the file stays where it was.
    auto common = options;
    // The shared file differs from the user's only in commonToAllUsers, so both carry the same
    // name and folder. The same key list goes to each.
    common.commonToAllUsers = true;
    const juce::StringArray keys { ParameterIds::presetDirectory, ParameterIds::tuningDirectory, ParameterIds::scale,
                                   ParameterIds::midiprogramchangedisabled, ParameterIds::midioutputdisabled };
    commonSettings = std::make_unique<SettingsFile> (common.getDefaultFile(), options.ignoreCaseOfKeyNames, keys);
    userSettings = std::make_unique<SettingsFile> (options.getDefaultFile(), options.ignoreCaseOfKeyNames, keys);
    // A key the user file lacks is then looked up in the shared file.
    userSettings->setFallbackPropertySet (commonSettings.get());

    // Read once here; after this only the setters change the cached members.
    midiProgramChangeDisabled = isMidiProgramChangeDisabled();
    midiOutputDisabled = isMidiOutputDisabled();
    midiOutputDisabledNow = midiOutputDisabled;
}

Settings::~Settings() = default;

SettingsFile& Settings::getUserSettings()
{
    return *userSettings;
}

bool Settings::isMidiProgramChangeDisabled()
{
    auto& file = getUserSettings();
    const juce::ScopedLock sl (file.getLock());

    // With nothing stored, program changes count as disabled. A stored "true" in any case also
    // disables them, and any other text enables them.
    if (! file.containsKey (ParameterIds::midiprogramchangedisabled))
        return true;

    return file.getValue (ParameterIds::midiprogramchangedisabled).equalsIgnoreCase ("true");
}

bool Settings::isMidiOutputDisabled()
{
    auto& file = getUserSettings();
    const juce::ScopedLock sl (file.getLock());

    // With nothing stored, MIDI output stays on.
    if (! file.containsKey (ParameterIds::midioutputdisabled))
        return false;

    // The framework's reading of a switch (an integer, not 0 for on), but a
    // number past the integer range is none rather than wrapping onto 0 or 1.
    return readInteger (file.getValue (ParameterIds::midioutputdisabled)) != 0;
}

void Settings::store (const juce::String& key, const juce::var& value)
{
    auto& file = getUserSettings();
    file.setValue (key, value);
    // Saved straight away, so the next start of any instance reads the new value.
    file.saveIfNeeded();
}

void Settings::setMidiProgramChangeDisabled (bool disabled)
{
    midiProgramChangeDisabled = disabled;
    // Written as text to match the case-insensitive "true" comparison in the reader.
    store (ParameterIds::midiprogramchangedisabled, disabled ? "true" : "false");
}

void Settings::setMidiOutputDisabled (bool disabled)
{
    midiOutputDisabled = disabled;
    midiOutputDisabledNow = disabled;
    // Stored as a bool var, which isMidiOutputDisabled reads back as an integer.
    store (ParameterIds::midioutputdisabled, disabled);
}

void Settings::setScale (float zoom)
{
    store (ParameterIds::scale, (double) zoom);
}

void Settings::setTuningDirectory (const juce::File& file)
{
    store (ParameterIds::tuningDirectory, juce::File::addTrailingSeparator (file.getFullPathName()));
}

juce::String Settings::getTuningDirectory()
{
    return getExistingPath (ParameterIds::tuningDirectory);
}

juce::String Settings::getExistingPath (const juce::String& key)
{
    juce::String stored;
    {
        auto& file = getUserSettings();
        // Both the containsKey check and the read happen under one lock, so they see the same file
        // contents.
        const juce::ScopedLock sl (file.getLock());

        if (! file.containsKey (key))
            return getPresetFolder();

        stored = file.getValue (key);
    }

    // juce::File drops a trailing separator.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored))
    {
        const juce::File location (stored);
        if (location.exists())
            return juce::File::addTrailingSeparator (location.getFullPathName());
    }

    return getPresetFolder();
}

juce::String Settings::getPresetFolder()
{
    const auto subFolder = [this] (const juce::File& base)
    {
        return juce::File::addTrailingSeparator (base.getChildFile (options.applicationName)
                                                     .getChildFile ("presets")
                                                     .getFullPathName());
    };

    // With the executable in "/plugins", this gives "/plugins/QEL-Harlune/presets/".
    const auto besidePlugin = subFolder (juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                             .getParentDirectory());
    // Only a folder counts: a file of that name holds no presets.
    if (juce::File (besidePlugin).isDirectory())
        return besidePlugin;

    juce::String chosen;
    {
        auto& file = getUserSettings();
        const juce::ScopedLock sl (file.getLock());
        if (file.containsKey (ParameterIds::presetDirectory))
            chosen = file.getValue (ParameterIds::presetDirectory);
    }

    // A chosen "/home/a/Sounds" gives "/home/a/Sounds/presets/". The inner addTrailingSeparator
    // keeps the name from running into "Soundspresets".
    if (chosen.isNotEmpty() && juce::File::isAbsolutePath (chosen) && juce::File (chosen).isDirectory())
        return juce::File::addTrailingSeparator (juce::File::addTrailingSeparator (chosen) + "presets");

    // The last resort is the QEL-Harlune/presets folder beside the user settings file, which need
    // not exist yet.
    return subFolder (getUserSettings().getFile().getParentDirectory());
}

} // namespace harlune
