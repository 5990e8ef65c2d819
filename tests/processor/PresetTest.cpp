// The processor and its preset folder: the first start, moving the presets,
// loading preset files by file and by number, and the default program.

#include "processor/PresetFolder.h"
#include "support/CoreFixture.h"

#include <set>

using namespace harlune;
using harlune::test::str;

namespace
{
using PresetTest = test::CoreFixture;

int countFolders (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findDirectories, true).size();
}

int countCategoryFolders (const juce::Array<juce::File>& files)
{
    std::set<juce::String> folders;
    for (const auto& file : files)
        folders.insert (file.getParentDirectory().getFullPathName());
    return (int) folders.size();
}

juce::File writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}
}

// Three starts in one test. The first, from the fixture, unpacks the factory set into a missing
// folder. The second finds an existing but empty folder and leaves it empty. The third finds no
// folder at all and fills it again.
TEST_F (PresetTest, ConstructionFillsAMissingPresetFolderOnly)
{
    const auto folder = defaultPresetFolder();
    // getPresetFolder returns the path with a trailing separator, so the expected path gets one
    // added before comparing.
    EXPECT_EQ (juce::File::addTrailingSeparator (folder.getFullPathName()), core->getPresetFolder());

    auto files = listPresetFiles (*core);
    // The factory set is 358 listed files spread over 26 distinct parent folders.
    EXPECT_EQ (358, files.size());
    EXPECT_EQ (26, countCategoryFolders (files));
    // countFolders sees 28 directories below the preset folder, two more than the folders that
    // hold a listed file directly.
    EXPECT_EQ (28, countFolders (folder));

    // The processor is destroyed before the folder is touched, so the next construction is the one
    // that decides whether to fill it.
    destroyCore();
    ASSERT_TRUE (folder.deleteRecursively());
    // A folder that exists but is empty counts as existing, so construction adds no files and no
    // subfolders.
    ASSERT_TRUE (folder.createDirectory());
    recreateCore();
    EXPECT_EQ (0, listPresetFiles (*core).size());
    EXPECT_EQ (0, countFolders (folder));

    destroyCore();
    // With the folder gone altogether, construction unpacks the full set again, the same count as
    // on the first start.
    ASSERT_TRUE (folder.deleteRecursively());
    recreateCore();
    EXPECT_EQ (358, listPresetFiles (*core).size());
}

TEST_F (PresetTest, MovingThePresetsThroughTheProcessor)
{
    test::ScratchFolder scratch;
    const auto sounds = scratch.folder.getChildFile ("Sounds");
    ASSERT_TRUE (sounds.createDirectory());

    // The given folder is a parent. The preset folder becomes its missing "presets" child, and the
    // factory set is unpacked there.
    core->setPresetFolder (sounds);

    const auto presets = sounds.getChildFile ("presets");
    EXPECT_EQ (juce::File::addTrailingSeparator (presets.getFullPathName()), core->getPresetFolder());
    const auto files = listPresetFiles (*core);
    ASSERT_EQ (358, files.size());
    // Every listed file must lie under the new folder. A file still listed from the old default
    // folder would fail here.
    for (const auto& file : files)
        EXPECT_TRUE (file.isAChildOf (presets)) << file.getFullPathName();
}

TEST_F (PresetTest, LoadingByNumberFollowsTheNaturalOrder)
{
    test::ScratchFolder scratch;
    const auto presets = scratch.folder.getChildFile ("presets");
    // A plain comparison, with or without case, puts "Pad 10" before "pad 2". The expected order
    // puts it after, so the numbers are compared by value and case is ignored. "Bass/Alpha" puts a
    // file in a subfolder, and that file is listed first.
    const char* names[] = { "Pad 10", "pad 2", "Bass/Alpha" };
    for (const char* name : names)
        writeFile (presets.getChildFile (juce::String (name) + ".hrlprog"),
                   "<qel><programs><program volume='0.1'/></programs></qel>");
    core->setPresetFolder (scratch.folder); // existing presets folder: nothing unpacked

    const auto files = listPresetFiles (*core);
    ASSERT_EQ (3, files.size());
    EXPECT_EQ (str ("Alpha"), files[0].getFileNameWithoutExtension());
    EXPECT_EQ (str ("pad 2"), files[1].getFileNameWithoutExtension());
    EXPECT_EQ (str ("Pad 10"), files[2].getFileNameWithoutExtension());

    // Neither -1 nor 3 (one past the last of three) loads anything: the name stays "Startup", the
    // path stays empty and volume keeps 0.5.
    for (int outside : { -1, 3 })
    {
        loadPresetByIndex (*core, outside);
        EXPECT_EQ (str ("Startup"), core->getCurrentProgramName());
        EXPECT_EQ (juce::String(), core->getCurrentProgramPath());
        EXPECT_EQ (0.5f, value (ParameterIds::volume));
    }

    // Index 0 loads Alpha. The name comes from the file name, the path is the full path and the
    // volume comes from the file.
    loadPresetByIndex (*core, 0);
    EXPECT_EQ (str ("Alpha"), core->getCurrentProgramName());
    EXPECT_EQ (files[0].getFullPathName(), core->getCurrentProgramPath());
    EXPECT_FLOAT_EQ (0.1f, value (ParameterIds::volume));

    // Index 2, the last valid one, loads the third file in the listed order.
    loadPresetByIndex (*core, 2);
    EXPECT_EQ (files[2].getFullPathName(), core->getCurrentProgramPath());
}

TEST_F (PresetTest, AFileThatDoesNotParseChangesOnlyThePath)
{
    test::ScratchFolder scratch;
    // Volume, program name, tuning of note 60, decay of voice 3 and the binding of controller 30
    // are all set first, so any part of the state that a failed load overwrote would show.
    set (ParameterIds::volume, 0.3f);
    core->changeProgramName (0, "Mine");
    tuningTable()[60] = 60.5f;
    voiceTuning (3).setDecay (0.7f);
    store().controllerMap[30] = 12;
    // Pending change messages are drained, so the count inside the loop holds only what the load
    // sends.
    takeChangeMessages();

    // The program element is never closed, so the text does not parse.
    const auto broken = writeFile (scratch.folder.getChildFile ("Broken.hrlprog"), "<qel><programs><program volume='0.9'>");
    const auto missing = scratch.folder.getChildFile ("Missing.hrlprog");

    for (const auto& file : { broken, missing })
    {
        core->loadPresetFile (file);
        EXPECT_EQ (file.getFullPathName(), core->getCurrentProgramPath());
        EXPECT_FLOAT_EQ (0.3f, value (ParameterIds::volume));
        EXPECT_EQ (str ("Mine"), core->getCurrentProgramName());
        EXPECT_EQ (60.5f, tuningTable()[60]);
        EXPECT_EQ (0.7f, voiceTuning (3).decay);
        EXPECT_EQ (12, controller (30));
        // A failed load sends no change message at all, even though the path changed.
        EXPECT_EQ (0, takeChangeMessages());
    }
}

TEST_F (PresetTest, TheFileNameNamesTheProgram)
{
    test::ScratchFolder scratch;
    const auto pad = writeFile (scratch.folder.getChildFile ("Pad.hrlprog"),
                                "<qel><programs><program programname='Lead' path='/elsewhere/Lead.hrlprog'/></programs></qel>");
    core->loadPresetFile (pad);

    EXPECT_EQ (str ("Pad"), core->getCurrentProgramName());
    EXPECT_EQ (pad.getFullPathName(), core->getCurrentProgramPath());
}

TEST_F (PresetTest, FactoryPresetsBindController20ToTheCutoffUnlessTheMapIsKept)
{
    // The first factory file from the set that was unpacked when the fixture built the processor.
    const auto first = listPresetFiles (*core)[0];
    ASSERT_EQ (0, controller (20));

    // With keepMidiMapping set, loading leaves the controller map as it is.
    core->keepMidiMapping = true;
    core->loadPresetFile (first);
    EXPECT_EQ (0, controller (20));

    core->keepMidiMapping = false;
    // Cleared, the preset's own map replaces the current one and binds controller 20 to the cutoff
    // index.
    core->loadPresetFile (first);
    EXPECT_EQ (ParameterIndex::filtercutoff, controller (20));
}

TEST_F (PresetTest, TheDefaultProgramAtStartUp)
{
    destroyCore();
    // User data is wiped so no preset folder exists, and then only Mine/default.hrlprog is
    // written. The folder therefore exists and is not filled from the factory set.
    test::wipeUserData();
    // The file carries a name, a path, midilearn on, volume 0.2 and a map from controller 21 to
    // parameter 11. Each of these is checked below against what the processor keeps.
    writeFile (defaultPresetFolder().getChildFile ("Mine").getChildFile ("default.hrlprog"),
               "<qel version='1.1'><programs><program programname='Saved Name' path='/elsewhere/x.hrlprog'"
               " midilearn='1' volume='0.2'/></programs>"
               "<midimap><map param='11' controllernumber='21'/></midimap></qel>");
    recreateCore();

    EXPECT_EQ (1, listPresetFiles (*core).size()); // an existing folder is not filled
    // The name is always "default" and the path empty. The file's midilearn is dropped, while its
    // volume and its controller map are taken.
    EXPECT_EQ (str ("default"), core->getCurrentProgramName());
    EXPECT_EQ (juce::String(), core->getCurrentProgramPath());
    EXPECT_EQ (0.0f, value (ParameterIds::midilearn));
    EXPECT_FLOAT_EQ (0.2f, value (ParameterIds::volume));
    EXPECT_EQ (11, controller (21));

    // The saved state repeats the name "default" and the empty path, so a project never refers to
    // the default file.
    const auto state = core->createStateXml ({});
    const auto* program = state->getChildByName ("programs")->getChildElement (0);
    EXPECT_EQ (str ("default"), program->getStringAttribute ("programname"));
    EXPECT_EQ (juce::String(), program->getStringAttribute ("path"));
}
