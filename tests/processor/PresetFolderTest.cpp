#include "processor/PresetFolder.h"
#include "processor/ParameterIds.h"
#include "processor/Settings.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <set>

using namespace harlune;
using harlune::test::str;

namespace
{
struct PresetFolderTest : ::testing::Test
{
    void SetUp() override { test::wipeUserData(); }
    void TearDown() override { test::wipeUserData(); }

    static juce::File defaultPresetFolder()
    {
        return test::settingsFolder().getChildFile ("QEL-Harlune").getChildFile ("presets");
    }

    static std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }
};

int countFolders (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findDirectories, true).size();
}
}

TEST_F (PresetFolderTest, FirstStartUnpacksTheWholeBank)
{
    Settings settings;
    EXPECT_EQ (juce::File::addTrailingSeparator (defaultPresetFolder().getFullPathName()), settings.getPresetFolder());

    settings.unpackBankToFolder (*parseFactoryBank());

    const auto files = listPresetFiles (settings.getPresetFolder());
    EXPECT_EQ (358, files.size());
    EXPECT_EQ (28, countFolders (defaultPresetFolder()));

    std::set<juce::String> categoryFolders;
    for (const auto& file : files)
        categoryFolders.insert (file.getParentDirectory().getFullPathName());
    EXPECT_EQ (26u, categoryFolders.size());

    // One preset file, byte for byte in its layout.
    const auto bytes = [&]
    {
        juce::MemoryBlock block;
        files[0].loadFileAsData (block);
        return block.toString();
    }();
    EXPECT_TRUE (bytes.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<qel curprogram=\"0\" version=\"1\">\r\n"));
    EXPECT_FALSE (bytes.replace ("\r\n", "").containsChar ('\n'));

    auto root = juce::parseXML (files[0]);
    ASSERT_NE (nullptr, root);
    ASSERT_EQ (2, root->getNumChildElements());
    EXPECT_EQ (str ("midimap"), root->getChildElement (0)->getTagName());
    EXPECT_EQ (str ("programs"), root->getChildElement (1)->getTagName());
    auto* program = root->getChildElement (1)->getChildElement (0);
    ASSERT_NE (nullptr, program);
    EXPECT_EQ (files[0].getFileNameWithoutExtension(), program->getStringAttribute ("programname"));
    EXPECT_EQ (49, program->getNumAttributes());
}

TEST_F (PresetFolderTest, AnExistingFolderIsLeftAloneEvenWhenEmpty)
{
    Settings settings;
    ASSERT_TRUE (defaultPresetFolder().createDirectory());
    settings.unpackBankToFolder (*parseFactoryBank());
    EXPECT_EQ (0, listPresetFiles (settings.getPresetFolder()).size());

    defaultPresetFolder().deleteRecursively();
    settings.unpackBankToFolder (*parseFactoryBank());
    EXPECT_EQ (358, listPresetFiles (settings.getPresetFolder()).size());
}

TEST_F (PresetFolderTest, MovingThePresetsUnpacksIntoANewPresetsSubfolderOnly)
{
    test::ScratchFolder scratch;
    const auto sounds = scratch.folder.getChildFile ("Sounds");
    ASSERT_TRUE (sounds.createDirectory());

    Settings settings;
    settings.setPresetFolder (sounds, *parseFactoryBank());
    EXPECT_EQ (juce::File::addTrailingSeparator (sounds.getFullPathName()),
               settings.getUserSettings().getValue (ParameterIds::presetDirectory));
    EXPECT_EQ (juce::File::addTrailingSeparator (sounds.getChildFile ("presets").getFullPathName()),
               settings.getPresetFolder());
    EXPECT_EQ (358, listPresetFiles (settings.getPresetFolder()).size());

    // A user's own preset in an existing presets folder is never overwritten.
    const auto other = scratch.folder.getChildFile ("Other");
    const auto mine = other.getChildFile ("presets").getChildFile ("Synth").getChildFile ("Bass").getChildFile ("Classic Saw Bass.hrlprog");
    ASSERT_TRUE (mine.create());
    ASSERT_TRUE (mine.replaceWithText ("mine"));
    settings.setPresetFolder (other, *parseFactoryBank());
    EXPECT_EQ (str ("mine"), mine.loadFileAsString());
    EXPECT_EQ (1, listPresetFiles (settings.getPresetFolder()).size());
}

TEST_F (PresetFolderTest, ProgramsWithoutNameOrCategoryAndPathsThatWouldLeaveTheFolder)
{
    Settings settings;
    settings.unpackBankToFolder (*parse ("<qel curprogram='0' version='1'><programs>"
                                         "<program category='A\\B' volume='0.5'/>"
                                         "<program programname='Solo'/>"
                                         "<program programname='Escape' category='..\\..\\..'/>"
                                         "</programs><midimap/></qel>"));

    const auto folder = defaultPresetFolder();
    EXPECT_TRUE (folder.getChildFile ("A").getChildFile ("B").getChildFile ("Not Saved.hrlprog").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Not Saved").getChildFile ("Solo.hrlprog").existsAsFile());
    EXPECT_EQ (2, listPresetFiles (folder.getFullPathName()).size());
    EXPECT_FALSE (test::settingsFolder().getChildFile ("Escape.hrlprog").exists());
}

TEST_F (PresetFolderTest, NaturalCaseBlindOrderAndTheDefaultProgram)
{
    test::ScratchFolder scratch;
    const auto& folder = scratch.folder;
    for (const char* name : { "b/Pad 10.hrlprog", "b/Pad 2.hrlprog", "a/zeta.hrlprog", "B/alpha.hrlprog",
                              "a/notes.txt", "c/d/Default.HRLPROG" })
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.create());
    }

    juce::StringArray names;
    for (const auto& file : listPresetFiles (folder.getFullPathName()))
        names.add (file.getRelativePathFrom (folder));

    EXPECT_EQ (str ("a/zeta.hrlprog, B/alpha.hrlprog, b/Pad 2.hrlprog, b/Pad 10.hrlprog"),
               names.joinIntoString (", "));

    // The default program's name matches in any letter case (its extension
    // does not count as a preset file on a case-sensitive file system).
    EXPECT_EQ (folder.getChildFile ("c/d/Default.HRLPROG"), findDefaultProgramFile (folder.getFullPathName()));
    EXPECT_EQ (juce::File(), findDefaultProgramFile (folder.getChildFile ("a").getFullPathName()));
    EXPECT_EQ (juce::File(), findDefaultProgramFile (folder.getChildFile ("missing").getFullPathName()));
}
