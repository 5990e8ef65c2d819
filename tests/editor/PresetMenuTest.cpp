// The preset menu built without a display and read back item by item: the
// commands and switches, the "Microtuning" submenu, and the preset tree with
// its order, ticks, greyed folders and folder limit.

#include "PresetFixture.h"
#include "processor/PresetFolder.h"
#include "support/HostileFiles.h"

#include <algorithm>
#include <set>

using namespace harlune;
using harlune::test::str;

namespace
{
// One menu item copied into plain fields; submenu points into the PopupMenu the row came from, so
// rows must not outlive that menu, and each test keeps its built menu in a local for that reason.
struct Row
{
    int id;
    juce::String text;
    bool separator, ticked, enabled;
    const juce::PopupMenu* submenu;
};

// Lists a menu's direct items in order, separators included; the iterator is not recursive, so
// each submenu stays a single row.
std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.itemID, item.text, item.isSeparator, item.isTicked, item.isEnabled, item.subMenu.get() });
    }
    return rows;
}

/** The rows of a menu's preset tree: what follows its second separator. */
std::vector<Row> treeOf (const juce::PopupMenu& menu)
{
    // Skips up to and including the second separator. In the full menu the separators are rows 9
    // and 12, so the tree starts at row 13; a menu with fewer than two separators gives no rows.
    auto rows = rowsOf (menu);
    int separators = 0;
    auto it = rows.begin();
    while (it != rows.end() && separators < 2)
        separators += (it++)->separator ? 1 : 0;
    return { it, rows.end() };
}

// Finds the first row with the given text; if none has it, the test is marked failed and a
// placeholder row with id -1 and no submenu is returned.
const Row& named (const std::vector<Row>& rows, const juce::String& text)
{
    for (const auto& row : rows)
        if (row.text == text)
            return row;
    static const Row missing { -1, "missing", false, false, false, nullptr };
    ADD_FAILURE() << "no item " << text;
    return missing;
}

struct PresetMenuTest : test::PresetFixture
{
    // Each call builds from the fixture's own PresetMenuState, so the id-to-path map the tests
    // read is the one this build filled.
    juce::PopupMenu build() { return state.buildMenu (*core); }
    PresetMenuState state;
};
}

// With an empty preset folder, the menu holds only the commands, the switches, the Microtuning
// submenu and two separators, thirteen rows in all; the rows with id 0 are the submenu and the
// separators.
TEST_F (PresetMenuTest, CommandsSwitchesAndTheMicrotuningSubmenu)
{
    struct Expected
    {
        int id;
        const char* text;
    };
    const Expected top[] = {
        { 1, "Save Preset..." },
        { 2, "Load Preset..." },
        { 3, "Rename Preset..." },
        { 7, "Move Presets Location..." },
        { 8, "Delete MIDI Mapping" },
        { 9, "Disable MIDI Prg Change" },
        { 16, "Keep MIDI Mapping" },
        { 17, "Disable MIDI output" },
        { 0, "Microtuning" },
        { 0, "" },
        { 5, "Show Presets Folder..." },
        { 15, "Restore original plug-in size" },
        { 0, "" },
    };

    const auto menu = build();
    const auto rows = rowsOf (menu);
    ASSERT_EQ (std::size (top), rows.size()); // the preset folder is empty

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (top[i].id, rows[i].id);
        EXPECT_EQ (str (top[i].text), rows[i].text);
        // Only rows 9 and 12 are separators and only row 8 has a submenu; every row that is not a
        // separator must be enabled.
        EXPECT_EQ (i == 9 || i == 12, rows[i].separator);
        EXPECT_EQ (i == 8, rows[i].submenu != nullptr);
        if (! rows[i].separator)
        {
            EXPECT_TRUE (rows[i].enabled);
        }
    }

    // The Microtuning submenu holds the load and reset items, ids 13 and 14, and neither they nor
    // the submenu row are ticked.
    const auto tuning = rowsOf (*rows[8].submenu);
    ASSERT_EQ (2u, tuning.size());
    EXPECT_EQ (13, tuning[0].id);
    EXPECT_EQ (str ("Load *.tun file..."), tuning[0].text);
    EXPECT_EQ (14, tuning[1].id);
    EXPECT_EQ (str ("Reset tuning"), tuning[1].text);
    EXPECT_FALSE (tuning[0].ticked || tuning[1].ticked || rows[8].ticked);
}

// Each case sets all three switches, then every row of the built menu must be ticked exactly when
// it is id 9, 16 or 17 and its switch is on, so a tick on any other row also fails.
TEST_F (PresetMenuTest, TheThreeSwitchesAreTicked)
{
    auto& settings = *core->getSettings();

    // Without a settings key MIDI program change is disabled.
    struct Case
    {
        bool programChangeDisabled, keepMapping, outputDisabled;
    };
    const Case cases[] = { { true, false, false }, { false, true, false }, { false, false, true }, { true, true, true } };

    for (const auto& c : cases)
    {
        // Program change is set only when the wanted state differs from the current one.
        if (settings.midiProgramChangeDisabled != c.programChangeDisabled)
            settings.setMidiProgramChangeDisabled (c.programChangeDisabled);
        core->keepMidiMapping = c.keepMapping;
        settings.setMidiOutputDisabled (c.outputDisabled);

        const auto menu = build();
        const auto rows = rowsOf (menu);
        for (const auto& row : rows)
        {
            const bool expected = (row.id == 9 && c.programChangeDisabled) || (row.id == 16 && c.keepMapping)
                                  || (row.id == 17 && c.outputDisabled);
            EXPECT_EQ (expected, row.ticked) << row.text;
        }
    }
}

// A folder's own files come before its subfolders. Names compare without regard to letter case and
// with numbers by value, so bass precedes Pad 2 and Pad 2 precedes Pad 10. A leading dot does not
// hide a file, and the extension matches in any letter case, while notes.txt is left out.
TEST_F (PresetMenuTest, OwnFilesInNaturalOrderThenSubfolders)
{
    addPreset ("Pad 10.hrlprog");
    addPreset ("Pad 2.hrlprog");
    addPreset ("bass.HRLPROG");
    addPreset (".hidden.hrlprog");
    addPreset ("notes.txt");
    addPreset ("Lead/One.hrlprog");

    const auto menu = build();
    const auto tree = treeOf (menu);
    ASSERT_EQ (5u, tree.size());

    const char* names[] = { ".hidden", "bass", "Pad 2", "Pad 10" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (100 + i, tree[(size_t) i].id);
        EXPECT_EQ (str (names[i]), tree[(size_t) i].text);
        EXPECT_EQ (nullptr, tree[(size_t) i].submenu);
        EXPECT_FALSE (tree[(size_t) i].ticked);
    }

    // The folder row has id 0 and a submenu; its one file takes the next id after the four above,
    // 104.
    ASSERT_NE (nullptr, tree[4].submenu);
    EXPECT_EQ (str ("Lead"), tree[4].text);
    EXPECT_EQ (0, tree[4].id);
    EXPECT_TRUE (tree[4].enabled);
    const auto lead = rowsOf (*tree[4].submenu);
    ASSERT_EQ (1u, lead.size());
    EXPECT_EQ (104, lead[0].id);
    EXPECT_EQ (str ("One"), lead[0].text);

    EXPECT_EQ (presets.getChildFile ("Pad 2.hrlprog").getFullPathName(), state.getPathForId (102));
    EXPECT_EQ (presets.getChildFile ("Lead/One.hrlprog").getFullPathName(), state.getPathForId (104));
    // Five files were given five ids, 100 to 104.
    EXPECT_EQ (5u, state.pathsById.size());

    // An id the build did not give out has no file, and is remembered so.
    EXPECT_EQ (juce::String(), state.getPathForId (105));
    // Asking for an id that was not handed out adds an empty entry for it, raising the map to six.
    EXPECT_EQ (6u, state.pathsById.size());

    // Every build starts afresh.
    addPreset ("A.hrlprog");
    // The rebuild clears the map: six files now give six entries, and A, which sorts after
    // .hidden, takes 101.
    build();
    EXPECT_EQ (6u, state.pathsById.size());
    EXPECT_EQ (presets.getChildFile ("A.hrlprog").getFullPathName(), state.getPathForId (101));
}

// Folder names sort without regard to letter case, so Arp comes before arp 2 and Bass before bass
// FX; each folder holds one file, so those files' ids run from 100 to 109 in the same order.
TEST_F (PresetMenuTest, SubfoldersByNameWhateverTheFileSystemsOrder)
{
    // Made in an order of their own; the file system lists them in yet
    // another.
    for (const char* name : { "Strings", "bass FX", "Arp", "zaps", "Bass", "Pads", "arp 2", "Keys", "Brass", "leads" })
        addPreset (juce::String (name) + "/p.hrlprog");

    const auto menu = build();
    const auto tree = treeOf (menu);

    juce::StringArray names;
    for (const auto& row : tree)
        names.add (row.text);
    EXPECT_EQ (str ("Arp, arp 2, Bass, bass FX, Brass, Keys, leads, Pads, Strings, zaps"), names.joinIntoString (", "));

    // Ids follow the menu's order.
    for (size_t i = 0; i < tree.size(); ++i)
    {
        ASSERT_NE (nullptr, tree[i].submenu);
        EXPECT_EQ (100 + (int) i, rowsOf (*tree[i].submenu)[0].id);
    }
}

// Each folder row on the current file's path is ticked, and so is the file's own row; every other
// row stays unticked.
TEST_F (PresetMenuTest, TicksAlongTheCurrentFilesFolders)
{
    addPreset ("Synth/Lead/Bright.hrlprog");
    addPreset ("Synth/Lead/Dark.hrlprog");
    addPreset ("Synth/Pads/Soft.hrlprog");
    addPreset ("Bass/Sub.hrlprog");
    addPreset ("Bass FX/Growl.hrlprog");

    struct Case
    {
        const char* what;
        juce::String current;
        std::vector<const char*> tickedFolders; // at the top level
        bool leadTicked;
        const char* tickedFile;
    };

    const auto path = [this] (const char* relative)
    { return presets.getChildFile (relative).getFullPathName(); };
    const auto separator = juce::File::getSeparatorString();
    // Bright.hrlprog's path with only the Synth folder upper-cased.
    const auto synthInOtherCase = presets.getFullPathName() + separator + "SYNTH" + separator + "Lead" + separator + "Bright.hrlprog";

    // A file in Bass FX ticks Bass as well, since Bass's path is the beginning of Bass FX's. With
    // the folder in other letter case no folder is ticked, yet the file Bright still is. An empty
    // path ticks nothing.
    const Case cases[] = {
        { "nested two deep", path ("Synth/Lead/Bright.hrlprog"), { "Synth" }, true, "Bright" },
        { "folders sharing a beginning", path ("Bass FX/Growl.hrlprog"), { "Bass", "Bass FX" }, false, "Growl" },
        { "a folder in other letter case", synthInOtherCase, {}, false, "Bright" },
        { "no current file", {}, {}, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        core->setCurrentProgramPath (c.current);
        const auto menu = build();
        const auto tree = treeOf (menu);
        ASSERT_EQ (3u, tree.size());

        for (const auto& folder : tree)
        {
            const bool expected = std::find_if (c.tickedFolders.begin(), c.tickedFolders.end(),
                                                [&] (const char* name)
                                                { return folder.text == name; })
                                  != c.tickedFolders.end();
            EXPECT_EQ (expected, folder.ticked) << folder.text;
        }

        const auto synth = rowsOf (*named (tree, "Synth").submenu);
        EXPECT_EQ (c.leadTicked, named (synth, "Lead").ticked);
        EXPECT_FALSE (named (synth, "Pads").ticked);

        // Ticks are counted over all four folders that hold files, so a tick on any file other
        // than the expected one shows as a second tick or a wrong name.
        int ticks = 0;
        for (const auto* folder : { named (synth, "Lead").submenu, named (synth, "Pads").submenu,
                                    named (tree, "Bass").submenu, named (tree, "Bass FX").submenu })
            for (const auto& file : rowsOf (*folder))
                if (file.ticked)
                {
                    ++ticks;
                    EXPECT_EQ (str (c.tickedFile), file.text);
                }
        EXPECT_EQ (c.tickedFile != nullptr ? 1 : 0, ticks);
    }
}

// A folder with no presets anywhere below it is greyed and has an empty submenu; Outer stays
// enabled because it holds Inner, which is itself greyed.
TEST_F (PresetMenuTest, EmptyFoldersAreGreyedAndAMissingPresetFolderGivesNoTree)
{
    ASSERT_TRUE (presets.getChildFile ("Empty").createDirectory());
    ASSERT_TRUE (presets.getChildFile ("Outer/Inner").createDirectory());

    auto menu = build();
    auto tree = treeOf (menu);
    ASSERT_EQ (2u, tree.size());
    EXPECT_FALSE (named (tree, "Empty").enabled);
    EXPECT_EQ (0, named (tree, "Empty").submenu->getNumItems());

    const auto& outer = named (tree, "Outer");
    EXPECT_TRUE (outer.enabled);
    const auto inner = rowsOf (*outer.submenu);
    ASSERT_EQ (1u, inner.size());
    EXPECT_EQ (str ("Inner"), inner[0].text);
    EXPECT_FALSE (inner[0].enabled);

    // With the preset folder gone, the menu ends at its second separator and no ids are handed
    // out.
    ASSERT_TRUE (presets.deleteRecursively());
    menu = build();
    EXPECT_TRUE (treeOf (menu).empty());
    EXPECT_TRUE (state.pathsById.empty());
}

// The four-digit padding makes F0000 to F1099 sort in the order they were made. 1000 folders keep
// their preset, with ids 100 to 1099 and none missing, while the other 100 still appear as rows
// but greyed and empty; folderCount reaches 1101, one for the preset folder and one for each
// subfolder.
TEST_F (PresetMenuTest, AtMost1001FoldersAreListed)
{
    // The preset folder and 1100 subfolders with one preset each: the first
    // 1000 subfolders entered are listed, the other 100 stay empty.
    for (int i = 0; i < 1100; ++i)
        addPreset ("F" + juce::String (i).paddedLeft ('0', 4) + "/p.hrlprog");

    const auto menu = build();
    const auto tree = treeOf (menu);
    ASSERT_EQ (1100u, tree.size());

    int listed = 0, greyed = 0;
    std::set<int> ids;
    for (const auto& folder : tree)
    {
        ASSERT_NE (nullptr, folder.submenu);
        const auto files = rowsOf (*folder.submenu);
        if (folder.enabled)
        {
            ++listed;
            ASSERT_EQ (1u, files.size());
            ids.insert (files[0].id);
        }
        else
        {
            ++greyed;
            EXPECT_TRUE (files.empty());
        }
    }

    EXPECT_EQ (1000, listed);
    EXPECT_EQ (100, greyed);
    EXPECT_EQ (100, *ids.begin());
    EXPECT_EQ (1099, *ids.rbegin());
    EXPECT_EQ (1000u, state.pathsById.size());
    EXPECT_EQ (1101, state.folderCount);
}

// The pipe and the link sit beside a real preset in Pads and must neither stall the build, which
// runs through returnsInTime, nor appear in the menu; only Glass is listed.
TEST_F (PresetMenuTest, OnlyLoadablePresetFilesAndFoldersWithinTheDepthAreListed)
{
    addPreset ("Pads/Glass.hrlprog");
    ASSERT_TRUE (test::makePipe (presets.getChildFile ("Pads/Pipe.hrlprog")));
    ASSERT_TRUE (test::makeEndlessLink (presets.getChildFile ("Pads/Zero.hrlprog")));

    // A chain of folders deeper than any real preset tree, a preset in each.
    juce::String chain = "Chain";
    // Depth n holds pn and a folder named n, so Chain holds p1 and 1, Chain/1 holds p2 and 2, and
    // so on, two levels deeper than maxPresetFolderDepth.
    for (int depth = 1; depth <= maxPresetFolderDepth + 2; ++depth)
    {
        addPreset (chain + "/p" + juce::String (depth) + ".hrlprog");
        chain << "/" << juce::String (depth);
    }

    const auto menu = test::returnsInTime ([this]
                                           { return build(); });
    const auto tree = treeOf (menu);

    juce::StringArray padNames;
    for (const auto& row : rowsOf (*named (tree, "Pads").submenu))
        padNames.add (row.text);
    EXPECT_EQ (str ("Glass"), padNames.joinIntoString (", "));

    // Down the chain: each folder lists its preset and the next folder, to
    // the deepest level listed; the folder below that stays empty.
    const juce::PopupMenu* level = named (tree, "Chain").submenu;
    // Each of the first maxPresetFolderDepth levels shows two rows, its preset and then the next
    // folder; the folder reached after the last of them is shown but empty.
    for (int depth = 1; depth <= maxPresetFolderDepth; ++depth)
    {
        SCOPED_TRACE (depth);
        const auto rows = rowsOf (*level);
        ASSERT_EQ (2u, rows.size());
        EXPECT_EQ ("p" + juce::String (depth), rows[0].text);
        level = rows[1].submenu;
    }
    EXPECT_EQ (0, level->getNumItems());
}

// The five-digit padding makes name order match number order, and the one folder holds
// maxPresetWalkEntries + 500 files.
TEST_F (PresetMenuTest, AFolderBeyondTheEntryBudgetListsTheBeginningOfItsOrder)
{
    // More presets in one folder than a build may look at: the menu lists
    // the first of them in the list's order, without a gap, whatever order
    // the file system lists them in.
    const auto name = [] (size_t number)
    { return "p" + juce::String (number).paddedLeft ('0', 5); };
    for (size_t i = 1; i <= maxPresetWalkEntries + 500; ++i)
        ASSERT_TRUE (presets.getChildFile ("Imported/" + name (i) + ".hrlprog").create());

    const auto menu = build();
    const auto tree = treeOf (menu);
    ASSERT_EQ (1u, tree.size());
    const auto rows = rowsOf (*named (tree, "Imported").submenu);
    // The listed rows must fall short of the budget by fewer than ten and must run p00001, p00002
    // and onward with none skipped.
    EXPECT_GT (rows.size(), (size_t) maxPresetWalkEntries - 10);

    size_t inOrder = 0;
    while (inOrder < rows.size() && rows[inOrder].text == name (inOrder + 1))
        ++inOrder;
    // The streamed message is only built when the check fails, that is when inOrder stopped short
    // of the end of the rows.
    EXPECT_EQ (rows.size(), inOrder) << rows[inOrder].text << " where " << name (inOrder + 1) << " belongs";
}
