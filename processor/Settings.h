#pragma once

#include "processor/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace harlune
{

/** The per-user settings file shared by every instance: preset and tuning
    locations, the editor's zoom and the two MIDI switches. Every change is
    written to the file before its setter returns. Each instance reads the
    file once and then works on its own copy; a setter writes its one key
    into the file as it stands, so that the keys other instances stored
    meanwhile stay, but this instance goes on with its own copy. */
class Settings
{
public:
    Settings();
    ~Settings();

    bool isMidiProgramChangeDisabled();
    bool isMidiOutputDisabled();

    /** The MIDI-output switch as this instance last stored it, for the audio
        thread: the same answer as isMidiOutputDisabled(), without taking the
        settings file's lock, which a setter holds while it writes the file. */
    bool isMidiOutputDisabledForAudio() const noexcept { return midiOutputDisabledNow.load (std::memory_order_relaxed); }

    void setMidiProgramChangeDisabled (bool disabled);
    void setMidiOutputDisabled (bool disabled);
    void setScale (float zoom);
    void setTuningDirectory (const juce::File& file);

    /** The tuning file chosen last, with a separator appended, or the preset
        folder when there is none or it no longer exists. */
    juce::String getTuningDirectory();

    /** The path stored under key if it still names something that exists
        (with a separator appended), else the preset folder. */
    juce::String getExistingPath (const juce::String& key);

    /** Where the presets live, worked out anew on every call: a folder
        beside the plug-in's file wins, then the folder the user chose, then
        the default beside the settings file. Always ends in a separator. */
    juce::String getPresetFolder();

    /** Writes the bank's programs as preset files, one folder per category,
        when the preset folder does not exist yet; an existing folder is left
        alone, even an empty one. */
    void unpackBankToFolder (const juce::XmlElement& bank);

    /** Stores the folder the user chose for the presets (their new home is
        its "presets" subfolder) and fills that from the bank if it is new. */
    void setPresetFolder (const juce::File& folder, const juce::XmlElement& bank);

    /** The user's settings file. */
    SettingsFile& getUserSettings();

    /** Cached copies of the two MIDI switches, read by the editor's menu and
        the program-change handler on the message thread. */
    bool midiProgramChangeDisabled = true;
    bool midiOutputDisabled = false;

    /** How the settings files are named and placed. */
    juce::PropertiesFile::Options options;

private:
    /** Stores the value and writes the file at once if the text changed. */
    void store (const juce::String& key, const juce::var& value);

    std::atomic<bool> midiOutputDisabledNow { false };

    // The user's file, and the one of the same name for all users, which
    // supplies, read-only, the keys the user's file lacks. The user's goes
    // first, since it refers to the other.
    std::unique_ptr<SettingsFile> commonSettings;
    std::unique_ptr<SettingsFile> userSettings;

    JUCE_DECLARE_NON_COPYABLE (Settings)
};

} // namespace harlune
