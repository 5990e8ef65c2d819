// What each preset-menu item does when it is chosen, and the commands with
// file dialogs, driven through scripted dialogs.

#include "PresetFixture.h"
#include "processor/PresetFolder.h"
#include "support/MessageLoop.h"

#include <unistd.h>

using namespace harlune;
using harlune::test::str;

namespace
{
/** The value stored under key in the settings file on disk, as text. */
juce::String storedSetting (const juce::String& key)
{
    // Parses the settings file in the settings folder afresh, so the result shows what was written
    // to disk rather than what the settings object holds; it returns the val attribute of the
    // VALUE element whose name attribute equals key.
    if (auto xml = juce::parseXML (test::settingsFolder().getChildFile ("QEL-Harlune.xml")))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");
    // A missing or unparsable file, or no element of that name, gives "(none)", which no value
    // stored in these tests equals.
    return "(none)";
}

// Every test here works on a bar made in SetUp, whose chooser sends its dialogs to the fixture's
// scripted log.
struct PresetCommandsTest : test::PresetFixture
{
    void SetUp() override
    {
        PresetFixture::SetUp();
        makeBar();
    }

    // Calls the chooser's handler for a menu id directly, as if the item had been picked from the
    // popup, so no menu is shown.
    void choose (int id) { chooser().menuItemChosen (id); }

    /** The next dialog answers with file. */
    void answer (const juce::File& file) { dialogs.answers.push_back (file); }

    // Valid only once at least one dialog has been requested; each caller makes a request first.
    const FileRequest& lastRequest() { return dialogs.requests.back(); }

    // The synth's tuning table, read and written in place; the tests use its entries 0 to 127.
    float* tuningTable() { return core->getSynthParams()->tuningTable; }
    auto& controllerMap() { return core->getParameterStore().controllerMap; }
};
}

// The cases run in order on one processor, so the second of each switch pair sees the state the
// first left: program change starts disabled and the first 9 enables it, while MIDI output and
// keep-mapping start off and the first 17 and 16 turn them on. Id 4 has no command and must change
// nothing but the box text, and only the dismissal, id 0, leaves the box as it was.
TEST_F (PresetCommandsTest, EveryItemDoesWhatItsRowSays)
{
    const auto first = addPreset ("First.hrlprog", 0.1f);
    const auto second = addPreset ("Second.hrlprog", 0.2f);
    auto& settings = *core->getSettings();

    struct Case
    {
        int id;
        const char* what;
        std::function<void()> arrange;
        std::function<void()> check;
        bool refreshesName = true;
    };

    const Case cases[] = {
        { 0, "dismissed: nothing, not even the name", [] {}, [] {}, false },
        { 3, "rename: only the name box", [] {}, [] {} },
        { 8, "delete MIDI mapping",
          [&]
          { controllerMap()[1] = 5; controllerMap()[20] = 10; controllerMap()[255] = 3; },
          [&]
          {
              // Every entry of the controller map, not only the three set above, must be back at
              // zero.
              for (auto& entry : controllerMap())
                  EXPECT_EQ (0, entry.load());
          } },
        { 9, "program change enabled",
          [] {},
          [&]
          {
              // The switch is checked both in memory and in the settings file on disk, where
              // program change is stored as the text false or true.
              EXPECT_FALSE (settings.midiProgramChangeDisabled);
              EXPECT_EQ (str ("false"), storedSetting (ParameterIds::midiprogramchangedisabled));
          } },
        { 9, "program change disabled again",
          [] {},
          [&]
          {
              EXPECT_TRUE (settings.midiProgramChangeDisabled);
              EXPECT_EQ (str ("true"), storedSetting (ParameterIds::midiprogramchangedisabled));
          } },
        { 17, "MIDI output disabled",
          [] {},
          [&]
          {
              // MIDI output is stored on disk as 1 and 0, unlike program change, and the audio
              // side sees the change through isMidiOutputDisabledForAudio.
              EXPECT_TRUE (settings.midiOutputDisabled);
              EXPECT_TRUE (settings.isMidiOutputDisabledForAudio());
              EXPECT_EQ (str ("1"), storedSetting (ParameterIds::midioutputdisabled));
          } },
        { 17, "MIDI output enabled again",
          [] {},
          [&]
          {
              EXPECT_FALSE (settings.midiOutputDisabled);
              EXPECT_EQ (str ("0"), storedSetting (ParameterIds::midioutputdisabled));
          } },
        { 16, "keep MIDI mapping on", [] {}, [&]
          { EXPECT_TRUE (core->keepMidiMapping); } },
        { 16, "keep MIDI mapping off", [] {}, [&]
          { EXPECT_FALSE (core->keepMidiMapping); } },
        { 14, "reset tuning",
          [&]
          { tuningTable()[0] = 3.0f; tuningTable()[60] = 60.5f; tuningTable()[127] = 100.0f; },
          [&]
          {
              // Reset must map every note to its own number, the three notes changed above
              // included, and the saved state must carry 60.0 for note 60.
              for (int n = 0; n < 128; ++n)
                  EXPECT_EQ ((float) n, tuningTable()[n]);
              const auto state = core->createStateXml ({});
              const auto* table = state->getChildByName ("programs")->getChildElement (0)->getChildByName ("tuningtable");
              EXPECT_EQ (str ("60.0"), table->getChildElement (60)->getStringAttribute ("tuning"));
          } },
        { 15, "restore original size",
          [&]
          {
              // 995 by 691 is the 796 by 553 panel at 1.25 (553 × 1.25 = 691.25, taken as 691);
              // restoring must give back 796 by 553 at the same top-left corner and store a scale
              // of 1.0, in memory and on disk.
              settings.setScale (1.25f);
              editorWindow.setBounds (30, 40, 995, 691);
          },
          [&]
          {
              EXPECT_EQ (juce::Rectangle<int> (30, 40, 796, 553), editorWindow.getBounds());
              EXPECT_EQ (1.0, settings.getUserSettings().getDoubleValue (ParameterIds::scale));
              EXPECT_EQ (1.0, storedSetting (ParameterIds::scale).getDoubleValue());
          } },
        { 101, "a preset item loads its file",
          [&]
          { chooser().menuState.buildMenu (*core); },
          [&]
          {
              // Ids from 100 are handed out when the menu is built, in menu order: First gets 100
              // and Second 101, which is why the arrange step rebuilds the menu before either is
              // chosen.
              EXPECT_EQ (second.getFullPathName(), core->getCurrentProgramPath());
              EXPECT_FLOAT_EQ (0.2f, value (ParameterIds::volume));
          } },
        { 100, "the other one",
          [&]
          { chooser().menuState.buildMenu (*core); },
          [&]
          { EXPECT_EQ (first.getFullPathName(), core->getCurrentProgramPath()); } },
        { 4, "an id without a command", [] {}, [] {} },
    };

    // n numbers the rename, so that every case gives the program a name the box has not shown
    // before.
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        // The box is refreshed and its text kept, then the program is renamed behind it: a command
        // that refreshes the box then shows the new name, and one that does not still shows the
        // kept text.
        chooser().updateText();
        const auto shownBefore = chooser().text;
        const auto pathBefore = core->getCurrentProgramPath();
        const juce::String renamed ("Renamed " + juce::String (++n));
        core->changeProgramName (0, renamed);

        choose (c.id);

        c.check();
        // Commands below 100 must leave the current path alone; the preset items check their paths
        // in their own cases.
        if (c.id < 100)
        {
            EXPECT_EQ (pathBefore, core->getCurrentProgramPath());
        }
        EXPECT_EQ (c.refreshesName ? core->getCurrentProgramName() : shownBefore, chooser().text);
        // None of these items may open a file dialog.
        EXPECT_TRUE (dialogs.requests.empty());
    }
}

// No answers are queued, so the scripted dialog cancels every request; each command must still ask
// with the right kind, title and filter, and the cancels must change neither the saved state nor
// the stored tuning directory nor the preset folder.
TEST_F (PresetCommandsTest, TheDialogsEachCommandOpens)
{
    struct Case
    {
        int id;
        FileRequest::Kind kind;
        const char* title;
        const char* filter;
    };
    const Case cases[] = {
        { 1, FileRequest::Kind::saveFile, "Save preset.", "*.hrlprog" },
        { 2, FileRequest::Kind::openFile, "Please choose a valid preset.", "*.hrlprog" },
        { 7, FileRequest::Kind::openFolder, "Please choose a new preset folder.", "" },
        { 13, FileRequest::Kind::openFile, "Please choose a tun file.", "*.tun" },
    };

    // Cancelled every time: nothing changes.
    const auto before = core->createStateXml ({})->toString();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        choose (c.id);
        ASSERT_FALSE (dialogs.requests.empty());
        EXPECT_TRUE (c.kind == lastRequest().kind);
        EXPECT_EQ (str (c.title), lastRequest().title);
        EXPECT_EQ (str (c.filter), lastRequest().filter);
    }

    // With no tuning file chosen yet, every dialog starts at the preset
    // folder (the save dialog at the program's name in it).
    EXPECT_EQ (presets.getChildFile ("Startup.hrlprog"), dialogs.requests[0].start);
    // Request 0 is the save dialog, which starts at Startup.hrlprog in the preset folder; every
    // later request starts at the folder itself.
    for (size_t i = 1; i < dialogs.requests.size(); ++i)
        EXPECT_EQ (presets, dialogs.requests[i].start);

    EXPECT_EQ (before, core->createStateXml ({})->toString());
    EXPECT_EQ (juce::String ("(none)"), storedSetting (ParameterIds::tuningDirectory));
    // The preset folder is reported with a trailing separator, so the expected path is built the
    // same way.
    EXPECT_EQ (juce::File::addTrailingSeparator (presets.getFullPathName()), core->getPresetFolder());
}

TEST_F (PresetCommandsTest, SavingNamesTheFileAndTheProgram)
{
    struct Case
    {
        const char* chosen;
        const char* written;
        const char* name;
    };
    const Case cases[] = {
        { "x", "x.hrlprog", "x" },
        { "y.HRLPROG", "y.HRLPROG", "y" },
        { "z.txt", "z.txt.hrlprog", "z.txt" },
        { "Old.hrlprog", "Old.hrlprog", "Old" }, // replaces the file below
    };
    presets.getChildFile ("Old.hrlprog").replaceWithText ("something else");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        answer (presets.getChildFile (c.chosen));
        choose (1);

        const auto file = presets.getChildFile (c.written);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (str (c.name), core->getCurrentProgramName());
        EXPECT_EQ (str (c.name), chooser().text);

        const auto saved = juce::parseXML (file);
        ASSERT_NE (nullptr, saved);
        // The written file itself must carry the new name as the first program's programname
        // attribute.
        EXPECT_EQ (str (c.name), saved->getChildByName ("programs")->getChildElement (0)->getStringAttribute ("programname"));
    }

    // Only four files remain, x, y, z.txt and Old, so the save over Old replaced it rather than
    // adding a file, and no save was reported as failed.
    EXPECT_EQ (4, presets.findChildFiles (juce::File::findFiles, false).size());
    EXPECT_TRUE (dialogs.failedSaves.isEmpty());
}

TEST_F (PresetCommandsTest, TheBytesOfASavedPreset)
{
    // A volume of 0.25 gives a value that can be found in the written text.
    core->getParameterStore().parametersById[ParameterIds::volume]->setValueNotifyingHost (0.25f);
    answer (presets.getChildFile ("Bytes"));
    choose (1);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (presets.getChildFile ("Bytes.hrlprog").loadFileAsData (bytes));
    // The bytes are decoded as UTF-8 exactly as stored, so a byte-order mark or a stray line end
    // would show up in the text.
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (bytes.getData())), bytes.getSize());

    // UTF-8 without a byte-order mark, the XML header, CR LF line ends only.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<qel curprogram=\"0\" version=\"1.1\">\r\n  <programs>\r\n"));
    // Once every CR LF pair is removed, no lone CR or LF may remain.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.endsWith ("</qel>\r\n"));

    // Exactly the state the processor gives under that name, as the
    // factory presets are written.
    EXPECT_EQ (presetFileText (*core->createStateXml ("Bytes")), text);
    // The name given by the save must sit directly before modulation among the program's
    // attributes.
    EXPECT_TRUE (text.contains ("programname=\"Bytes\" modulation=\"0.0\""));
    EXPECT_TRUE (text.contains ("volume=\"0.25\""));
}

// Saving under a new name renames the program but keeps the current path on the file loaded
// before, so the menu still ticks A and the next arrow steps from A to B.
TEST_F (PresetCommandsTest, AfterSavingTheArrowsAndTickFollowTheFileLoadedBefore)
{
    const auto a = addPreset ("A.hrlprog");
    const auto b = addPreset ("B.hrlprog");
    core->loadPresetFile (a);

    // The dialog starts beside the current file, at its name.
    answer (presets.getChildFile ("Z"));
    choose (1);
    // With a file loaded, the save dialog opens beside it under the program's name, at this point
    // still A.
    EXPECT_EQ (presets.getChildFile ("A.hrlprog"), lastRequest().start);

    EXPECT_EQ (str ("Z"), chooser().text);
    EXPECT_EQ (a.getFullPathName(), core->getCurrentProgramPath());

    const auto menu = chooser().menuState.buildMenu (*core);
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        // Only preset items, ids from 100, are checked, and of them only A may be ticked.
        if (it.getItem().itemID >= 100)
        {
            EXPECT_EQ (it.getItem().text == "A", it.getItem().isTicked) << it.getItem().text;
        }
    }

    bar->nextButton.triggerClick();
    test::dispatchPendingMessages();
    EXPECT_EQ (b.getFullPathName(), core->getCurrentProgramPath());
}

// While the current file exists, the dialog starts in that file's folder under the program's new
// name; once the file is deleted, it starts in the preset folder instead.
TEST_F (PresetCommandsTest, TheSaveDialogStartsBesideTheCurrentFileWhileItExists)
{
    const auto c = addPreset ("Sub/C.hrlprog");
    core->loadPresetFile (c);
    core->changeProgramName (0, "New Name");

    choose (1);
    EXPECT_EQ (presets.getChildFile ("Sub/New Name.hrlprog"), lastRequest().start);

    ASSERT_TRUE (c.deleteFile());
    choose (1);
    EXPECT_EQ (presets.getChildFile ("New Name.hrlprog"), lastRequest().start);
}

// Each path is one the save cannot write: a file in a folder that does not exist and, unless the
// test runs as the superuser, a file in a read-only folder.
TEST_F (PresetCommandsTest, APresetThatCannotBeWrittenIsReported)
{
    std::vector<juce::File> unwritable { home.getChildFile ("missing folder/Lost.hrlprog") };

    // Permissions do not stop the superuser.
    const auto locked = home.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    // geteuid returns 0 for the superuser, whom the read-only flag would not stop, so the locked
    // case is only added for other users.
    if (geteuid() != 0)
    {
        ASSERT_TRUE (locked.setReadOnly (true));
        unwritable.push_back (locked.getChildFile ("Lost.hrlprog"));
    }

    for (const auto& file : unwritable)
    {
        SCOPED_TRACE (file.getFullPathName());
        // The failure log is cleared so that each path must produce exactly one report of its own.
        dialogs.failedSaves.clear();
        answer (file);
        choose (1);

        ASSERT_EQ (1, dialogs.failedSaves.size());
        EXPECT_EQ (file, dialogs.failedSaves[0]);
        EXPECT_FALSE (file.exists());
        // The target folder must hold no files afterwards, so no partial or temporary file is left
        // behind.
        EXPECT_TRUE (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").isEmpty());
        // The rest of the save has happened: the program has the new name.
        EXPECT_EQ (str ("Lost"), core->getCurrentProgramName());
        EXPECT_EQ (str ("Lost"), chooser().text);
    }

    // Undoes the read-only flag set above on the locked folder.
    locked.setReadOnly (false);
}

TEST_F (PresetCommandsTest, LoadingAPresetThroughItsDialog)
{
    // The preset lies in a subfolder and holds a volume of 0.75; loading it through id 2 must set
    // the path, the name box and the volume from that file.
    const auto pad = addPreset ("Pads/Pad.hrlprog", 0.75f);
    answer (pad);
    choose (2);
    EXPECT_EQ (pad.getFullPathName(), core->getCurrentProgramPath());
    EXPECT_EQ (str ("Pad"), chooser().text);
    EXPECT_FLOAT_EQ (0.75f, value (ParameterIds::volume));
}

TEST_F (PresetCommandsTest, TuningFilesLoadAndAreRememberedEvenWhenTheyDoNotLoad)
{
    const auto tunings = home.getChildFile ("tunings");
    ASSERT_TRUE (tunings.createDirectory());
    const auto good = tunings.getChildFile ("good.tun");
    const auto bad = tunings.getChildFile ("bad.tun");
    // In the good file, note 60 gets 6050, which the table shows as 60.5, a hundredth of it; other
    // notes such as 61 keep their own number. The bad file has no Tuning section.
    good.replaceWithText ("[Tuning]\r\nnote 60=6050\r\n");
    bad.replaceWithText ("no section here\n");

    answer (good);
    choose (13);
    EXPECT_EQ (60.5f, tuningTable()[60]);
    EXPECT_EQ (61.0f, tuningTable()[61]);
    // The remembered tuning directory is the chosen file's full path with a separator appended,
    // not the file's parent folder.
    EXPECT_EQ (juce::File::addTrailingSeparator (good.getFullPathName()), core->getSettings()->getTuningDirectory());

    // The next dialog opens at the file chosen last.
    answer (bad);
    choose (13);
    // The second dialog starts at good.tun, the file chosen before; after bad.tun is chosen, note
    // 60 reads 60.0 and bad.tun's path is stored all the same.
    EXPECT_EQ (good, lastRequest().start);
    EXPECT_EQ (60.0f, tuningTable()[60]);
    EXPECT_EQ (juce::File::addTrailingSeparator (bad.getFullPathName()), storedSetting (ParameterIds::tuningDirectory));

    // A file that is gone is still remembered; the next dialog then starts
    // in the preset folder.
    const auto gone = tunings.getChildFile ("gone.tun");
    answer (gone);
    choose (13);
    EXPECT_EQ (juce::File::addTrailingSeparator (gone.getFullPathName()), storedSetting (ParameterIds::tuningDirectory));
    // No answer is queued for this request, so it is cancelled; it only shows where the dialog
    // starts once the remembered file is gone.
    choose (13);
    EXPECT_EQ (presets, lastRequest().start);
}

TEST_F (PresetCommandsTest, MovingThePresetsAndShowingTheirFolder)
{
    // Id 5 shows the preset folder through the dialogs object, which records the folder.
    choose (5);
    ASSERT_EQ (1, dialogs.shownFolders.size());
    EXPECT_EQ (presets, dialogs.shownFolders[0]);

    const auto sounds = home.getChildFile ("Sounds");
    ASSERT_TRUE (sounds.createDirectory());
    answer (sounds);
    // Moving to Sounds makes the preset folder a presets folder inside it, and that new folder
    // lists 358 preset files.
    choose (7);

    const auto moved = sounds.getChildFile ("presets");
    EXPECT_EQ (juce::File::addTrailingSeparator (moved.getFullPathName()), core->getPresetFolder());
    EXPECT_EQ (358, listPresetFiles (*core).size());

    // A preset folder that does not exist is not shown.
    ASSERT_TRUE (moved.deleteRecursively());
    // With the folder deleted, id 5 must not ask to show it, so the log keeps its single entry.
    choose (5);
    EXPECT_EQ (1, dialogs.shownFolders.size());
}
