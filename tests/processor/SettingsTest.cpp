#include "processor/ParameterIds.h"
#include "processor/Settings.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace harlune;

namespace
{
struct SettingsTest : ::testing::Test
{
    void SetUp() override { test::wipeUserData(); }
    void TearDown() override { test::wipeUserData(); }

    static juce::File settingsFile() { return test::settingsFolder().getChildFile ("QEL-Harlune.xml"); }

    static void writeSettings (const juce::String& values)
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                                                     + values + "</PROPERTIES>\n"));
    }

    static juce::String defaultPresetFolder()
    {
        return juce::File::addTrailingSeparator (test::settingsFolder().getChildFile ("QEL-Harlune").getChildFile ("presets").getFullPathName());
    }
};
}

TEST_F (SettingsTest, WithoutASettingsFile)
{
    Settings settings;
    EXPECT_TRUE (settings.isMidiProgramChangeDisabled());
    EXPECT_TRUE (settings.midiProgramChangeDisabled);
    EXPECT_FALSE (settings.isMidiOutputDisabled());
    EXPECT_FALSE (settings.midiOutputDisabled);
    EXPECT_FALSE (settings.isMidiOutputDisabledForAudio());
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
    const Case cases[] = {
        { "true", "1", true, true },
        { "TRUE", "0", true, false },
        { "false", "1", false, true },
        { "yes", "0", false, false },
        { "", "", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.programChange) + " / " + c.output);
        writeSettings (juce::String ("<VALUE name=\"midiprogramchangedisabled\" val=\"") + c.programChange + "\"/>"
                       + "<VALUE name=\"midioutputdisabled\" val=\"" + c.output + "\"/>");
        Settings settings;
        EXPECT_EQ (c.programChangeDisabled, settings.midiProgramChangeDisabled);
        EXPECT_EQ (c.programChangeDisabled, settings.isMidiProgramChangeDisabled());
        EXPECT_EQ (c.outputDisabled, settings.midiOutputDisabled);
        EXPECT_EQ (c.outputDisabled, settings.isMidiOutputDisabledForAudio());
    }
}

TEST_F (SettingsTest, KeyNamesIgnoreLetterCase)
{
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
    settingsFile().setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    const auto stamp = settingsFile().getLastModificationTime();

    Settings settings;
    settings.setMidiOutputDisabled (false);
    EXPECT_EQ (stamp, settingsFile().getLastModificationTime()); // unchanged value: untouched

    settings.setMidiOutputDisabled (true);
    EXPECT_NE (stamp, settingsFile().getLastModificationTime());
    EXPECT_TRUE (settings.midiOutputDisabled);
    EXPECT_TRUE (settings.isMidiOutputDisabledForAudio());

    settings.setMidiProgramChangeDisabled (false);
    settings.setScale (1.5f);

    auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (nullptr, xml);
    EXPECT_EQ (juce::String ("PROPERTIES"), xml->getTagName());
    std::map<juce::String, juce::String> stored;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        stored[value->getStringAttribute ("name")] = value->getStringAttribute ("val");
    EXPECT_EQ (juce::String ("1"), stored[ParameterIds::midioutputdisabled]);
    EXPECT_EQ (juce::String ("false"), stored[ParameterIds::midiprogramchangedisabled]);
    EXPECT_EQ (1.5, stored[ParameterIds::scale].getDoubleValue());

    Settings reopened;
    EXPECT_TRUE (reopened.midiOutputDisabled);
    EXPECT_FALSE (reopened.midiProgramChangeDisabled);
    EXPECT_EQ (1.5, reopened.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));
}

TEST_F (SettingsTest, TuningDirectoryFollowsTheFileItNames)
{
    test::ScratchFolder scratch;
    const auto tun = scratch.folder.getChildFile ("scale.tun");
    ASSERT_TRUE (tun.replaceWithText ("[Tuning]"));

    Settings settings;
    settings.setTuningDirectory (tun);
    const auto stored = settings.getUserSettings().getValue (ParameterIds::tuningDirectory);
    EXPECT_EQ (tun.getFullPathName() + juce::File::getSeparatorString(), stored);
    EXPECT_EQ (stored, settings.getTuningDirectory());

    // A path that already ends in a separator is stored unchanged.
    settings.setTuningDirectory (juce::File (juce::File::addTrailingSeparator (scratch.folder.getFullPathName())));
    EXPECT_EQ (juce::File::addTrailingSeparator (scratch.folder.getFullPathName()),
               settings.getUserSettings().getValue (ParameterIds::tuningDirectory));

    settings.setTuningDirectory (tun);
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
    EXPECT_EQ (juce::File::addTrailingSeparator (chosen.getChildFile ("presets").getFullPathName()),
               settings.getPresetFolder());

    chosen.deleteRecursively();
    EXPECT_EQ (defaultPresetFolder(), settings.getPresetFolder());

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
