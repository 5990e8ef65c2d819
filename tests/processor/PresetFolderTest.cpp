#include "processor/PresetFolder.h"
#include "processor/ParameterIds.h"
#include "processor/QelCore.h"
#include "processor/Settings.h"
#include "processor/UnpackFolder.h"
#include "support/HostileFiles.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <atomic>
#include <csignal>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace harlune;
using harlune::test::defaultPresetFolder;
using harlune::test::entriesOf;
using harlune::test::str;

namespace
{
struct PresetFolderTest : ::testing::Test
{
    void SetUp() override { test::wipeUserData(); }
    void TearDown() override { test::wipeUserData(); }

    static std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }
};

int countFolders (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findDirectories, true).size();
}

/** A preset tree with a few files and links between its folders. */
struct LinkedTree
{
    const char* what;
    std::vector<std::pair<const char*, const char*>> links; // link, target
};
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

    // The extension counts in any letter case, as in the preset menu.
    EXPECT_EQ (str ("a/zeta.hrlprog, B/alpha.hrlprog, b/Pad 2.hrlprog, b/Pad 10.hrlprog, c/d/Default.HRLPROG"),
               names.joinIntoString (", "));

    // The default program's name matches in any letter case.
    EXPECT_EQ (folder.getChildFile ("c/d/Default.HRLPROG"), findDefaultProgramFile (folder.getFullPathName()));
    EXPECT_EQ (juce::File(), findDefaultProgramFile (folder.getChildFile ("a").getFullPathName()));
    EXPECT_EQ (juce::File(), findDefaultProgramFile (folder.getChildFile ("missing").getFullPathName()));
}

TEST_F (PresetFolderTest, TheEntryBoundCutsTheListAtTheEndOfItsOwnOrder)
{
    // Every preset file of the tree, made in the order the list sorts them;
    // a bound must cut only the end of that order, whatever order the file
    // system lists the folders and files in.
    test::ScratchFolder scratch;
    const auto& folder = scratch.folder;
    juce::Array<juce::File> all;
    const auto add = [&] (const juce::String& name)
    {
        all.add (folder.getChildFile (name));
        return all.getLast().create();
    };

    for (int i = 1; i <= 18; ++i)
        ASSERT_TRUE (add ("Arpeggios/Arp " + juce::String (i) + ".hrlprog"));
    for (const char* name : { "Chorus", "default", "Delay", "Flanger" })
        ASSERT_TRUE (add ("Effects/" + juce::String (name) + ".hrlprog"));
    for (int i = 1; i <= 25000; ++i)
        ASSERT_TRUE (add ("Imported/p" + juce::String (i).paddedLeft ('0', 5) + ".hrlprog"));
    for (const char* name : { "Instruments/Bells.hrlprog", "Instruments/default.hrlprog", "Synth/Bass/Sub.hrlprog",
                              "Synth/default.hrlprog", "Synth/Lead.hrlprog" })
        ASSERT_TRUE (add (name));

    const auto files = listPresetFiles (folder.getFullPathName());
    EXPECT_GT (files.size(), maxPresetWalkEntries - 10);
    EXPECT_LE (files.size(), maxPresetWalkEntries);

    int same = 0;
    while (same < files.size() && files[same] == all[same])
        ++same;
    EXPECT_EQ (files.size(), same) << files[same].getRelativePathFrom (folder) << " listed where "
                                   << all[same].getRelativePathFrom (folder) << " belongs";

    EXPECT_EQ (str ("Effects/default.hrlprog"), findDefaultProgramFile (folder.getFullPathName()).getRelativePathFrom (folder));
}

//==============================================================================
// Links between folders: each folder is walked once, however many links lead
// to it, so links that point back up the tree neither repeat files (which
// would shift the program-change numbers) nor make the walk endless.

TEST_F (PresetFolderTest, LinksToFoldersAlreadyWalkedAddNothing)
{
    const LinkedTree trees[] = {
        { "a link back up to the preset folder", { { "Pads/up", ".." } } },
        { "two links back up", { { "Pads/up", ".." }, { "Leads/up", ".." } } },
        { "two folders linking to each other", { { "Pads/toLeads", "../Leads" }, { "Leads/toPads", "../Pads" } } },
        { "a link deep down to the top", { { "Pads/Soft/Warm/top", "../../.." } } },
        { "a second way into a folder", { { "Pads/alsoLeads", "../Leads" } } },
        { "a link to itself", { { "Pads/self", "." } } },
    };

    for (const auto& tree : trees)
    {
        SCOPED_TRACE (tree.what);
        test::ScratchFolder scratch;
        const auto& folder = scratch.folder;

        for (const char* name : { "Init.hrlprog", "Pads/Glass.hrlprog", "Pads/Soft/Warm/Velvet.hrlprog",
                                  "Leads/Saw.hrlprog", "Leads/default.hrlprog" })
            ASSERT_TRUE (folder.getChildFile (name).create());

        for (const auto& [link, target] : tree.links)
            ASSERT_TRUE (folder.getChildFile (link).getParentDirectory().createDirectory()
                         && juce::File::createSymbolicLink (folder.getChildFile (link), target, true))
                << link;

        const auto files = test::returnsInTime ([&]
                                                { return listPresetFiles (folder.getFullPathName()); });
        EXPECT_EQ (folder.getChildFile ("Leads/default.hrlprog").getFullPathName(),
                   test::returnsInTime ([&]
                                        { return findDefaultProgramFile (folder.getFullPathName()); })
                       .getFullPathName());

        if (files.size() != 5)
        {
            ADD_FAILURE() << files.size() << " files listed instead of 5";
            continue;
        }

        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getRelativePathFrom (folder));

        EXPECT_EQ (str ("Init.hrlprog, Leads/default.hrlprog, Leads/Saw.hrlprog, Pads/Glass.hrlprog, "
                        "Pads/Soft/Warm/Velvet.hrlprog"),
                   names.joinIntoString (", "));
    }
}

TEST_F (PresetFolderTest, ALinkedFolderOutsideThePresetFolderIsListed)
{
    test::ScratchFolder scratch;
    const auto presets = scratch.folder.getChildFile ("presets");
    const auto shared = scratch.folder.getChildFile ("shared");
    ASSERT_TRUE (presets.getChildFile ("Pads/Glass.hrlprog").create());
    ASSERT_TRUE (shared.getChildFile ("Bells/Chime.hrlprog").create());
    ASSERT_TRUE (shared.createSymbolicLink (presets.getChildFile ("Shared"), true));
    // ...and a link from there back into the preset folder.
    ASSERT_TRUE (presets.createSymbolicLink (shared.getChildFile ("Bells/presets"), true));

    juce::StringArray names;
    for (const auto& file : test::returnsInTime ([&]
                                                 { return listPresetFiles (presets.getFullPathName()); }))
        names.add (file.getRelativePathFrom (presets));

    EXPECT_EQ (str ("Pads/Glass.hrlprog, Shared/Bells/Chime.hrlprog"), names.joinIntoString (", "));
}

TEST_F (PresetFolderTest, TheProcessorStartsWithLinksBackUpInItsPresetFolder)
{
    // Construction looks for the default program, so a walk that never ends
    // would freeze the host while it loads the plug-in.
    const auto folder = defaultPresetFolder();
    ASSERT_TRUE (folder.getChildFile ("Pads/Glass.hrlprog").create());
    ASSERT_TRUE (folder.getChildFile ("Leads/Saw.hrlprog").create());
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("Pads/up"), "..", true));
    ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("Leads/up"), "..", true));

    const auto numPresets = test::returnsInTime ([]
                                                 {
        QelCore core;
        return listPresetFiles (core).size(); });
    EXPECT_EQ (2, numPresets);
}

//==============================================================================
// The factory bank arrives whole or not at all.

namespace
{
/** Caps the size of any file this process writes, as a full disk would stop
    it: a write past the cap fails (the signal it would raise is ignored). */
struct FileSizeCap
{
    explicit FileSizeCap (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &before);
        signalBefore = std::signal (SIGXFSZ, SIG_IGN);
        auto capped = before;
        capped.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &capped);
    }

    ~FileSizeCap()
    {
        ::setrlimit (RLIMIT_FSIZE, &before);
        std::signal (SIGXFSZ, signalBefore);
    }

    struct rlimit before;
    void (*signalBefore) (int);
};

/** Whether every preset of the bank is in folder, whole. */
::testing::AssertionResult holdsTheWholeBank (const juce::File& folder)
{
    const auto files = listPresetFiles (folder.getFullPathName());
    if (files.size() != 358)
        return ::testing::AssertionFailure() << files.size() << " presets";

    for (const auto& file : files)
    {
        const auto root = juce::parseXML (file);
        if (root == nullptr || root->getChildByName ("programs") == nullptr)
            return ::testing::AssertionFailure() << file.getFullPathName() << " is not whole";
    }
    return ::testing::AssertionSuccess();
}
}

TEST_F (PresetFolderTest, AnUnpackThatFailsPartWayLeavesNoPresetFolderAndTheNextStartUnpacksTheWholeBank)
{
    const auto bank = parseFactoryBank();
    const auto folder = defaultPresetFolder();
    const auto home = folder.getParentDirectory();

    // The cap lets the bank's first preset file through and stops a later,
    // larger one.
    juce::int64 firstSize = 0, largest = 0;
    {
        Settings settings;
        settings.unpackBankToFolder (*bank);
        const auto* first = bank->getChildByName ("programs")->getChildElement (0);
        firstSize = folder.getChildFile (first->getStringAttribute ("category").replaceCharacter ('\\', '/'))
                        .getChildFile (first->getStringAttribute ("programname") + ".hrlprog")
                        .getSize();
        for (const auto& file : listPresetFiles (folder.getFullPathName()))
            largest = std::max (largest, file.getSize());
        ASSERT_GT (firstSize, 0);
        ASSERT_GT (largest, firstSize);
        ASSERT_TRUE (folder.deleteRecursively());
    }

    {
        const FileSizeCap cap ((rlim_t) firstSize);
        Settings settings;
        settings.unpackBankToFolder (*bank);
    }

    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (str (""), entriesOf (home)); // nothing half-written left behind

    // With room again, the next start unpacks it all.
    QelCore core;
    EXPECT_TRUE (holdsTheWholeBank (folder));
    EXPECT_EQ (str ("presets"), entriesOf (home));
}

TEST_F (PresetFolderTest, InstancesStartingTogetherFindTheWholeBankOrNone)
{
    const auto bank = parseFactoryBank();
    const auto folder = defaultPresetFolder();

    // Four instances unpack at once while someone looks at the preset
    // folder over and over.
    std::atomic<bool> unpacking { true };
    std::vector<int> partCounts;
    std::thread looker ([&]
                        {
        while (unpacking)
            if (const auto count = listPresetFiles (folder.getFullPathName()).size(); count != 0 && count != 358)
                partCounts.push_back (count); });

    std::vector<std::thread> instances;
    for (int i = 0; i < 4; ++i)
        instances.emplace_back ([&bank]
                                {
            Settings settings;
            settings.unpackBankToFolder (*bank); });
    for (auto& instance : instances)
        instance.join();
    unpacking = false;
    looker.join();

    EXPECT_TRUE (partCounts.empty()) << partCounts.size() << " looks found part of the bank, " << partCounts.front() << " presets the first";
    EXPECT_TRUE (holdsTheWholeBank (folder));

    // The copies that came second are gone.
    EXPECT_EQ (str ("presets"), entriesOf (folder.getParentDirectory()));
}

//==============================================================================
// An unpack cut short (a plug-in scan that timed out, a crash) leaves its
// folder behind; a later start removes it, but never the folder of an unpack
// that is still writing.

namespace
{
/** A bank of many small programs, so that unpacking it takes long enough to
    be cut short part way. */
std::unique_ptr<juce::XmlElement> aBankThatTakesLong()
{
    auto bank = std::make_unique<juce::XmlElement> ("qel");
    auto* programs = bank->createNewChildElement ("programs");
    for (int i = 0; i < 20000; ++i)
    {
        auto* program = programs->createNewChildElement ("program");
        program->setAttribute ("programname", "Program " + juce::String (i));
        program->setAttribute ("category", "Many\\" + juce::String (i % 20));
    }
    return bank;
}

/** The unpack folders in folder. */
juce::Array<juce::File> unpackFoldersIn (const juce::File& folder)
{
    juce::Array<juce::File> found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".presets-unpacking-*", juce::File::findDirectories))
        found.add (entry.getFile());
    return found;
}

/** Unpacks bank in a child process and kills that (SIGKILL, as a host stops
    a plug-in scan that takes too long) once the unpack has begun writing.
    True when it died part way, leaving its folder. */
::testing::AssertionResult killAnUnpackPartWay (const juce::XmlElement& bank, const juce::File& presetFolder)
{
    const auto home = presetFolder.getParentDirectory();
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "no child process";

    if (child == 0)
    {
        Settings settings;
        settings.unpackBankToFolder (bank);
        ::_exit (0);
    }

    const auto hasBegunWriting = [&home]
    {
        const auto folders = unpackFoldersIn (home);
        return ! folders.isEmpty() && folders[0].getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles) > 0;
    };
    for (int i = 0; i < 20000 && ! hasBegunWriting(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    ::kill (child, SIGKILL);
    int status = 0;
    ::waitpid (child, &status, 0);

    if (! WIFSIGNALED (status) || presetFolder.exists())
        return ::testing::AssertionFailure() << "the unpack was not cut short";
    if (unpackFoldersIn (home).size() != 1)
        return ::testing::AssertionFailure() << "no unpack folder left: " << entriesOf (home);
    return ::testing::AssertionSuccess();
}
}

TEST_F (PresetFolderTest, AStartRemovesTheFolderOfAnUnpackThatWasKilled)
{
    const auto bank = parseFactoryBank();
    const auto slowBank = aBankThatTakesLong();
    const auto folder = defaultPresetFolder();
    const auto home = folder.getParentDirectory();

    // The folder goes also when another instance has unpacked the bank since.
    for (const bool filledSince : { false, true })
    {
        SCOPED_TRACE (filledSince ? "the preset folder was filled since" : "no preset folder yet");
        test::wipeUserData();
        ASSERT_TRUE (home.createDirectory());

        ASSERT_TRUE (killAnUnpackPartWay (*slowBank, folder));
        if (filledSince)
        {
            Settings settings;
            settings.unpackBankToFolder (*bank);
        }

        {
            QelCore core;
        }
        EXPECT_EQ (str ("presets"), entriesOf (home));
        EXPECT_TRUE (holdsTheWholeBank (folder));
    }
}

TEST_F (PresetFolderTest, AStartLeavesTheFolderOfAnUnpackStillWritingAndFollowsNoLink)
{
    const auto bank = parseFactoryBank();
    const auto folder = defaultPresetFolder();
    const auto home = folder.getParentDirectory();

    // Half the bank, for the unpack that is still writing when the start comes.
    juce::XmlElement half (*bank);
    auto* programs = half.getChildByName ("programs");
    while (programs->getNumChildElements() > 179)
        programs->removeChildElement (programs->getChildElement (179), true);

    // Links from what a dead unpack left, and one in its place, lead out.
    test::ScratchFolder scratch;
    const auto mine = scratch.folder.getChildFile ("Mine").getChildFile ("Own.hrlprog");
    ASSERT_TRUE (mine.create());
    ASSERT_TRUE (mine.replaceWithText ("mine"));
    const auto linkLikeOne = home.getChildFile (".presets-unpacking-ffffffffffffffffffffffffffffffff");

    for (const bool presetFolderThere : { false, true })
    {
        SCOPED_TRACE (presetFolderThere ? "the preset folder is there" : "no preset folder yet");
        test::wipeUserData();
        if (presetFolderThere)
        {
            Settings settings;
            settings.unpackBankToFolder (*bank);
        }

        const auto dead = home.getChildFile (".presets-unpacking-0123456789abcdef0123456789abcdef");
        ASSERT_TRUE (dead.getChildFile ("Pads").getChildFile ("Glass.hrlprog").create());
        ASSERT_TRUE (mine.createSymbolicLink (dead.getChildFile ("Pads").getChildFile ("Own.hrlprog"), true));
        ASSERT_TRUE (mine.getParentDirectory().createSymbolicLink (dead.getChildFile ("Mine"), true));
        ASSERT_TRUE (mine.getParentDirectory().createSymbolicLink (linkLikeOne, true));

        {
            UnpackFolder writing (folder);
            ASSERT_TRUE (writing.isReady());
            ASSERT_TRUE (writeBank (half, writing.getFolder()));

            {
                QelCore core;
            }

            EXPECT_FALSE (dead.exists());
            EXPECT_EQ (179, listPresetFiles (writing.getFolder().getFullPathName()).size());

            // The unpack goes on and ends as any other: its folder is moved
            // in, or discarded when a preset folder is there already.
            EXPECT_TRUE (writeBank (*bank, writing.getFolder()));
            EXPECT_TRUE (holdsTheWholeBank (writing.getFolder()));
            EXPECT_FALSE (writing.moveIntoPlace());
        }

        EXPECT_EQ (str ("mine"), mine.loadFileAsString());
        EXPECT_TRUE (linkLikeOne.isSymbolicLink());
        EXPECT_EQ (linkLikeOne.getFileName() + ", presets", entriesOf (home));
        EXPECT_TRUE (holdsTheWholeBank (folder));
        ASSERT_TRUE (linkLikeOne.deleteFile());
    }
}

TEST_F (PresetFolderTest, AStartNeverRemovesAFolderWhileItsUnpackWrites)
{
    // Starts clean up over and over while unpacks make their folders, lock
    // them and write the bank: every moment from a folder just made (its
    // lock not yet taken) to one being removed again is met by some start.
    const auto bank = parseFactoryBank();
    const auto folder = defaultPresetFolder();
    const auto home = folder.getParentDirectory();
    ASSERT_TRUE (home.createDirectory());

    std::atomic<bool> unpacking { true };
    std::vector<std::thread> starts;
    for (int i = 0; i < 2; ++i)
        starts.emplace_back ([&]
                             {
            while (unpacking)
                removeAbandonedUnpackFolders (folder); });

    std::atomic<int> ready { 0 }, broken { 0 };
    std::vector<std::thread> unpacks;
    for (int i = 0; i < 4; ++i)
        unpacks.emplace_back ([&]
                              {
            for (int round = 0; round < 5; ++round)
            {
                UnpackFolder writing (folder);
                if (! writing.isReady())
                    continue;
                ++ready;

                // A start that removed it meanwhile took the lock file with
                // it, whatever writing the bank made again.
                if (! writeBank (*bank, writing.getFolder()) || ! holdsTheWholeBank (writing.getFolder())
                    || ! writing.getFolder().getChildFile (unpackLockFileName).existsAsFile())
                    ++broken;
            } });

    for (auto& unpack : unpacks)
        unpack.join();
    unpacking = false;
    for (auto& start : starts)
        start.join();

    // Under this barrage a start may take an unpack's new folder, in the
    // moment before its lock file is there, on every one of its tries (where
    // the folder itself cannot be locked, as on NFS); that unpack then gives
    // up, as a real one would until the next start. What counts is that no
    // unpack that went ahead was broken.
    EXPECT_GT (ready.load(), 0);
    EXPECT_EQ (0, broken.load());
    EXPECT_EQ (str (""), entriesOf (home)); // and nothing left behind
}
