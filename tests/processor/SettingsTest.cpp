/*
 * Checks Settings against the settings file it reads and writes in the user's settings folder. It
 * covers what an instance reports with no file, how stored switch values and key names are parsed,
 * and that each setter rewrites the file only on a change. It also covers how the preset and
 * tuning folders fall back, and how saves from several instances, threads or forked processes
 * merge into one file that stays within maxSettingsFileBytes. An instance reads the file only when
 * it is constructed, so each test writes the file first and then constructs the instance it
 * checks.
 */
#include "processor/OutsideFile.h"
#include "processor/ParameterIds.h"
#include "processor/Settings.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace harlune;

namespace
{
// User data is wiped both before and after each test, so no test starts from a file another test
// left behind.
struct SettingsTest : ::testing::Test
{
    void SetUp() override { test::wipeUserData(); }
    void TearDown() override { test::wipeUserData(); }

    static juce::File settingsFile() { return test::settingsFolder().getChildFile ("QEL-Harlune.xml"); }

    // Wraps the given VALUE elements in the PROPERTIES header and tail and writes them as the
    // whole file. ASSERT_TRUE in a void helper only returns from the helper, so a failed write is
    // reported but the calling test goes on.
    static void writeSettings (const juce::String& values)
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                                                     + values + "</PROPERTIES>\n"));
    }

    // Returned with a trailing separator, because getPresetFolder and getTuningDirectory return
    // folders in that form and are compared as strings.
    static juce::String defaultPresetFolder()
    {
        return juce::File::addTrailingSeparator (test::settingsFolder().getChildFile ("QEL-Harlune").getChildFile ("presets").getFullPathName());
    }
};
}

// Defaults with no file: program changes disabled, MIDI output enabled, no stored scale, and both
// folders at the default preset folder.
TEST_F (SettingsTest, WithoutASettingsFile)
{
    Settings settings;
    EXPECT_TRUE (settings.isMidiProgramChangeDisabled());
    EXPECT_TRUE (settings.midiProgramChangeDisabled);
    EXPECT_FALSE (settings.isMidiOutputDisabled());
    EXPECT_FALSE (settings.midiOutputDisabled);
    EXPECT_FALSE (settings.isMidiOutputDisabledForAudio());
    // The 1.0 passed as fallback is what comes back here, since no scale key exists.
    EXPECT_EQ (1.0, settings.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));

    EXPECT_EQ (defaultPresetFolder(), settings.getPresetFolder());
    EXPECT_EQ (defaultPresetFolder(), settings.getTuningDirectory());
    EXPECT_TRUE (settings.getPresetFolder().endsWith (juce::File::getSeparatorString()));

    EXPECT_FALSE (settingsFile().exists()); // nothing is written at construction
}

TEST_F (SettingsTest, ReadsTheSwitchesAsStored)
{
    struct Case
    {
        const char* programChange;
        const char* output;
        bool programChangeDisabled;
        bool outputDisabled;
    };
    // Only "true", in any letter case, disables program changes; "yes" and an empty value do not.
    // The output switch is read as a number: "1" disables, while "0", an empty value and a value
    // too large for an int do not.
    const Case cases[] = {
        { "true", "1", true, true },
        { "TRUE", "0", true, false },
        { "false", "1", false, true },
        { "yes", "0", false, false },
        { "", "", false, false },
        { "true", "4294967297", true, false }, // past the integer range: no number
    };

    // Each case rewrites the file before constructing a fresh instance, because an existing
    // instance would not see the new file.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.programChange) + " / " + c.output);
        writeSettings (juce::String ("<VALUE name=\"midiprogramchangedisabled\" val=\"") + c.programChange + "\"/>"
                       + "<VALUE name=\"midioutputdisabled\" val=\"" + c.output + "\"/>");
        Settings settings;
        EXPECT_EQ (c.programChangeDisabled, settings.midiProgramChangeDisabled);
        EXPECT_EQ (c.programChangeDisabled, settings.isMidiProgramChangeDisabled());
        EXPECT_EQ (c.outputDisabled, settings.midiOutputDisabled);
        // isMidiOutputDisabledForAudio is expected to follow the stored field in every case.
        EXPECT_EQ (c.outputDisabled, settings.isMidiOutputDisabledForAudio());
    }
}

TEST_F (SettingsTest, KeyNamesIgnoreLetterCase)
{
    // Key names differ from the stored names only in letter case and must still be found.
    writeSettings ("<VALUE name=\"MidiOutputDisabled\" val=\"1\"/><VALUE name=\"MIDIPROGRAMCHANGEDISABLED\" val=\"false\"/>");
    Settings settings;
    EXPECT_TRUE (settings.isMidiOutputDisabled());
    EXPECT_FALSE (settings.isMidiProgramChangeDisabled());
}

TEST_F (SettingsTest, SettersWriteAtOnceAndOnlyOnChange)
{
    {
        Settings settings;
        settings.setMidiOutputDisabled (false); // a key the file lacks is a change
        ASSERT_TRUE (settingsFile().existsAsFile());
    }

    const auto firstWrite = settingsFile().loadFileAsString();
    // An old modification time makes any rewrite visible as a changed stamp, even one that would
    // fall within the file system's time resolution.
    settingsFile().setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    const auto stamp = settingsFile().getLastModificationTime();

    Settings settings;
    settings.setMidiOutputDisabled (false);
    EXPECT_EQ (stamp, settingsFile().getLastModificationTime()); // unchanged value: untouched

    // true differs from the stored value, so this call must write at once and update both the
    // field and the audio-side query.
    settings.setMidiOutputDisabled (true);
    EXPECT_NE (stamp, settingsFile().getLastModificationTime());
    EXPECT_TRUE (settings.midiOutputDisabled);
    EXPECT_TRUE (settings.isMidiOutputDisabledForAudio());

    settings.setMidiProgramChangeDisabled (false);
    settings.setScale (1.5f);

    // The file is parsed directly rather than through Settings, so the stored text itself is
    // checked.
    auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (nullptr, xml);
    EXPECT_EQ (juce::String ("PROPERTIES"), xml->getTagName());
    std::map<juce::String, juce::String> stored;
    // Collects name to val; with std::map a repeated name keeps its last value.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        stored[value->getStringAttribute ("name")] = value->getStringAttribute ("val");
    // The two switches are stored in different text forms, "1" and "false", matching the forms the
    // reading test accepts.
    EXPECT_EQ (juce::String ("1"), stored[ParameterIds::midioutputdisabled]);
    EXPECT_EQ (juce::String ("false"), stored[ParameterIds::midiprogramchangedisabled]);
    EXPECT_EQ (1.5, stored[ParameterIds::scale].getDoubleValue());

    // A new instance must read back everything the setters wrote.
    Settings reopened;
    EXPECT_TRUE (reopened.midiOutputDisabled);
    EXPECT_FALSE (reopened.midiProgramChangeDisabled);
    EXPECT_EQ (1.5, reopened.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));
}

TEST_F (SettingsTest, TuningDirectoryFollowsTheFileItNames)
{
    test::ScratchFolder scratch;
    // The tuning file has to exist, because getTuningDirectory falls back once the named file is
    // gone.
    const auto tun = scratch.folder.getChildFile ("scale.tun");
    ASSERT_TRUE (tun.replaceWithText ("[Tuning]"));

    Settings settings;
    settings.setTuningDirectory (tun);
    const auto stored = settings.getUserSettings().getValue (ParameterIds::tuningDirectory);
    // The stored value is the file's full path with a separator appended, even though it names a
    // file rather than a folder.
    EXPECT_EQ (tun.getFullPathName() + juce::File::getSeparatorString(), stored);
    EXPECT_EQ (stored, settings.getTuningDirectory());

    // A path that already ends in a separator is stored unchanged.
    settings.setTuningDirectory (juce::File (juce::File::addTrailingSeparator (scratch.folder.getFullPathName())));
    EXPECT_EQ (juce::File::addTrailingSeparator (scratch.folder.getFullPathName()),
               settings.getUserSettings().getValue (ParameterIds::tuningDirectory));

    settings.setTuningDirectory (tun);
    // Once the named file is deleted, getTuningDirectory falls back to the preset folder.
    tun.deleteFile();
    EXPECT_EQ (settings.getPresetFolder(), settings.getTuningDirectory());
}

TEST_F (SettingsTest, PresetFolderChosenByTheUserAndItsFallback)
{
    test::ScratchFolder scratch;
    const auto chosen = scratch.folder.getChildFile ("Sounds");
    ASSERT_TRUE (chosen.createDirectory());

    writeSettings ("<VALUE name=\"presetDirectory\" val=\"" + juce::File::addTrailingSeparator (chosen.getFullPathName()) + "\"/>");
    Settings settings;
    // The preset folder is the "presets" folder inside the stored location, with a trailing
    // separator.
    EXPECT_EQ (juce::File::addTrailingSeparator (chosen.getChildFile ("presets").getFullPathName()),
               settings.getPresetFolder());

    chosen.deleteRecursively();
    // The same instance falls back as soon as the chosen folder is deleted, so the folder's
    // existence is checked on each call.
    EXPECT_EQ (defaultPresetFolder(), settings.getPresetFolder());

    // A relative stored path is not used and gives the default folder.
    writeSettings ("<VALUE name=\"presetDirectory\" val=\"relative/elsewhere\"/>");
    Settings relative;
    EXPECT_EQ (defaultPresetFolder(), relative.getPresetFolder());

    // Only a folder counts: a file holds no presets folder.
    const auto file = scratch.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("not a folder"));
    writeSettings ("<VALUE name=\"presetDirectory\" val=\"" + file.getFullPathName() + "\"/>");
    Settings naming;
    EXPECT_EQ (defaultPresetFolder(), naming.getPresetFolder());
}

//==============================================================================
// Several instances share the file, each with the copy it read at its start.

namespace
{
/** One setting as a musician changes it, and whether an instance holds the
    changed value. */
struct Setting
{
    const char* what;
    // change applies the value for a given round; holdsLastChange checks that an instance reports
    // the value of the last round passed to everySetting.
    std::function<void (Settings&, int round)> change;
    std::function<bool (Settings&)> holdsLastChange;
};

/** The five settings, each changed to a value that depends on round and
    ends on a value of its own at round lastRound. The folders they name live
    in folder. */
std::vector<Setting> everySetting (const juce::File& folder, int lastRound)
{
    // Both presets locations hold their "presets" folder already, so moving
    // there unpacks nothing.
    const auto location = [folder] (int round)
    { return folder.getChildFile (round % 2 == 0 ? "Sounds" : "Other"); };
    // Tuning files alternate by round parity. Both files are created below because
    // getTuningDirectory falls back when the named file is missing.
    const auto tuning = [folder] (int round)
    { return folder.getChildFile (round % 2 == 0 ? "even.tun" : "odd.tun"); };
    // Both presets locations and both tuning files are prepared once, for rounds 0 and 1, which
    // cover every parity.
    for (int round : { 0, 1 })
    {
        location (round).getChildFile ("presets").createDirectory();
        tuning (round).replaceWithText ("[Tuning]");
    }
    // The scale cycles through eight values: round 0 gives 1.125, round 7 gives 2.0, and round 39
    // gives 39 % 8 + 1 = 8, so again 2.0.
    const auto scaleOf = [] (int round)
    { return 1.0f + 0.125f * (float) (round % 8 + 1); };
    // Program changes are disabled on odd rounds and output on even ones. With lastRound 0,
    // program changes end enabled and output disabled; with 39 it is the reverse.
    const bool lastIsEven = lastRound % 2 == 0;

    // setPresetFolder is given an XML with an empty programs list.
    return {
        { "presets location",
          [location] (Settings& s, int round)
          { s.setPresetFolder (location (round), *juce::parseXML ("<qel><programs/></qel>")); },
          [location, lastRound] (Settings& s)
          { return s.getPresetFolder() == juce::File::addTrailingSeparator (location (lastRound).getChildFile ("presets").getFullPathName()); } },
        { "MIDI program change",
          [] (Settings& s, int round)
          { s.setMidiProgramChangeDisabled (round % 2 != 0); },
          [lastIsEven] (Settings& s)
          { return s.isMidiProgramChangeDisabled() == ! lastIsEven; } },
        { "MIDI output",
          [] (Settings& s, int round)
          { s.setMidiOutputDisabled (round % 2 == 0); },
          [lastIsEven] (Settings& s)
          { return s.isMidiOutputDisabled() == lastIsEven; } },
        { "tuning file",
          [tuning] (Settings& s, int round)
          { s.setTuningDirectory (tuning (round)); },
          [tuning, lastRound] (Settings& s)
          { return s.getTuningDirectory() == tuning (lastRound).getFullPathName() + juce::File::getSeparatorString(); } },
        { "zoom",
          [scaleOf] (Settings& s, int round)
          { s.setScale (scaleOf (round)); },
          [scaleOf, lastRound] (Settings& s)
          { return s.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0) == (double) scaleOf (lastRound); } },
    };
}
}

TEST_F (SettingsTest, ASaveKeepsWhatAnotherInstanceStoredSinceItStarted)
{
    test::ScratchFolder scratch;
    const auto settings = everySetting (scratch.folder, 0);

    // Pairs setting i with setting i + 1, wrapping at the end, so with five settings each one is
    // changed once by B and once by A, and never by both in one pair.
    for (size_t i = 0; i < settings.size(); ++i)
    {
        const auto& byB = settings[i];
        const auto& byA = settings[(i + 1) % settings.size()];
        SCOPED_TRACE (juce::String ("B changes the ") + byB.what + ", then A the " + byA.what);
        test::wipeUserData();

        // Both instances are constructed before either change, so each starts from a copy without
        // the other's value.
        Settings a;
        Settings b;
        // B saves first; A's later save must keep B's value rather than write back A's older copy.
        byB.change (b, 0);
        byA.change (a, 0);

        // C is constructed after both saves and reads the merged file.
        Settings c;
        EXPECT_TRUE (byB.holdsLastChange (c));
        EXPECT_TRUE (byA.holdsLastChange (c));

        // A goes on with the copy it read when it started.
        EXPECT_FALSE (byB.holdsLastChange (a));
    }
}

TEST_F (SettingsTest, InstancesSavingAtOnceLoseNoChange)
{
    test::ScratchFolder scratch;
    constexpr int rounds = 40;
    // With 40 rounds the last round is 39, so the scale ends at 2.0 and each switch ends on its
    // odd-round value.
    const auto settings = everySetting (scratch.folder, rounds - 1);

    // Each setting changed over and over by an instance of its own, all at
    // once, by threads of one host and by processes of several.
    const auto changeAll = [&settings] (size_t which)
    {
        Settings instance;
        for (int round = 0; round < rounds; ++round)
            settings[which].change (instance, round);
    };

    for (const bool inProcesses : { false, true })
    {
        SCOPED_TRACE (inProcesses ? "processes" : "threads");
        test::wipeUserData();

        if (inProcesses)
        {
            std::vector<pid_t> children;
            for (size_t which = 0; which < settings.size(); ++which)
            {
                // Each child process runs one setting's changes on its own instance while the
                // parent goes on forking.
                const auto child = ::fork();
                ASSERT_GE (child, 0);
                if (child == 0)
                {
                    changeAll (which);
                    // _Exit ends the child at once. It does not continue the loop and fork
                    // children of its own, and it does not run exit handlers inherited from the
                    // test runner.
                    std::_Exit (0);
                }
                children.push_back (child);
            }
            for (const auto child : children)
            {
                int status = 0;
                ASSERT_EQ (child, ::waitpid (child, &status, 0));
                // A zero exit status shows that changeAll ran to the end without the child dying.
                EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
            }
        }
        else
        {
            std::vector<std::thread> threads;
            for (size_t which = 0; which < settings.size(); ++which)
                threads.emplace_back (changeAll, which);
            for (auto& thread : threads)
                thread.join();
        }

        // Constructed only after every thread or child has finished, so it reads the final file.
        Settings reader;
        for (const auto& setting : settings)
            EXPECT_TRUE (setting.holdsLastChange (reader)) << setting.what;
    }
}

TEST_F (SettingsTest, TheFileASaveWritesIsAlwaysReadBack)
{
    // Keys the instrument does not know, in a file written without line
    // breaks up to just under the size a settings file may have, with the
    // presets location among them. After a save, as one key a line, that
    // file would be too large to be read.
    test::ScratchFolder scratch;
    const auto sounds = scratch.folder.getChildFile ("Sounds");
    ASSERT_TRUE (sounds.getChildFile ("presets").createDirectory());
    // The stored location ends in a separator, the form the user's choice is stored in.
    const auto chosen = "<VALUE name=\"presetDirectory\" val=\"" + juce::File::addTrailingSeparator (sounds.getFullPathName()) + "\"/>";

    struct Case
    {
        const char* what;
        bool chosenFirst;
        int roomLeft; // bytes below the limit
    };
    // 100 bytes of room fit the 31 bytes the scale key adds, and 10 do not. The location is placed
    // first or last so that it is checked in either position.
    const Case cases[] = {
        { "room for the new key, presets location first", true, 100 },
        { "room for the new key, presets location last", false, 100 },
        { "no room for the new key, presets location first", true, 10 },
        { "no room for the new key, presets location last", false, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::String head ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>");
        const juce::String tail ("</PROPERTIES>\n");
        const auto size = maxSettingsFileBytes - c.roomLeft;
        // used starts with the fixed parts: header, location element and tail.
        auto used = (juce::int64) (head + chosen + tail).getNumBytesAsUTF8();
        juce::String keys;
        int unknown = 0;
        // Adds unknown keys until the next one would pass the target size. length() equals the
        // byte count here because the text is ASCII.
        for (;; ++unknown)
        {
            const auto next = "<VALUE name=\"key" + juce::String (unknown) + "\" val=\"" + juce::String (unknown * 7) + "\"/>";
            if (used + (juce::int64) next.length() > size)
                break;
            keys << next;
            used += next.length();
        }
        // Filled up to the room left, to the byte.
        const auto filler = juce::String::repeatedString (" ", (int) (size - used));
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        // Written without a byte-order mark and with \n line endings, so the file's size is
        // exactly the number of bytes counted.
        ASSERT_TRUE (settingsFile().replaceWithText (head + (c.chosenFirst ? chosen + keys + filler : keys + filler + chosen) + tail, false, false, "\n"));
        ASSERT_EQ (size, settingsFile().getSize());

        {
            Settings settings;
            ASSERT_EQ (juce::File::addTrailingSeparator (sounds.getChildFile ("presets").getFullPathName()), settings.getPresetFolder());
            // The instance is destroyed at the closing brace; the checks below read only what it
            // saved.
            settings.setScale (1.5f); // a key the file lacks: 31 bytes more
        }

        EXPECT_LE (settingsFile().getSize(), maxSettingsFileBytes);
        Settings next;
        EXPECT_EQ (juce::File::addTrailingSeparator (sounds.getChildFile ("presets").getFullPathName()), next.getPresetFolder());
        EXPECT_EQ (1.5, next.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));

        // Where there was room, nothing else went; where there was none,
        // only the fewest of the unknown keys, from the end.
        const auto& keysRead = next.getUserSettings().getAllProperties();
        // With room, the file read back holds every unknown key plus the location and the scale.
        // Without room, at most two unknown keys are dropped, key0 survives, and the location and
        // scale are both kept.
        if (c.roomLeft >= 31)
            EXPECT_EQ (unknown + 2, keysRead.size());
        else
        {
            EXPECT_LT (keysRead.size(), unknown + 2);
            EXPECT_GE (keysRead.size(), unknown);
            EXPECT_TRUE (keysRead.containsKey ("key0"));
        }
    }
}
