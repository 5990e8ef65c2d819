// Text from outside that is not well-formed UTF-8, or XML character
// references that name no character, in every place the instrument reads
// text: names in the preset tree, a .tun line, each settings value, a preset
// attribute, a state attribute. Beside it, well-formed names with accents and
// CJK characters. A name that is no UTF-8 is skipped by every walk; a file or
// a state whose text is not is read as Windows-1252, so its bytes become
// characters of that code page; a reference that names no character leaves
// its value bad, and that value falls back as a bad value does. The AddressSanitizer build of these tests (CI) stops at
// any read or write past a buffer.

#include "editor/PresetMenu.h"
#include "processor/ParameterIds.h"
#include "processor/PresetFolder.h"
#include "processor/Settings.h"
#include "processor/TuningFile.h"
#include "support/CoreFixture.h"
#include "support/HostileFiles.h"
#include "support/JuceGTest.h"

#include <set>
#include <string>

using namespace harlune;

namespace
{
const std::string replacement = "\xef\xbf\xbd";
const std::string euro = "\xe2\x82\xac";

struct Hostile
{
    const char* what;
    std::string text;
    bool reference;     // an XML character reference: well-formed bytes
    std::string inText; // what a value holding it reads as, in UTF-8
};

const Hostile hostile[] = {
    { "overlong 0", "\xc0\x80", false, "\xc3\x80" + euro },
    { "overlong 0 in three bytes", "\xe0\x80\x80", false, "\xc3\xa0" + euro + euro },
    { "overlong 0 in four bytes", "\xf0\x80\x80\x80", false, "\xc3\xb0" + euro + euro + euro },
    { "stray continuation bytes", "\x80\x81", false, euro + "\x07" },
    { "Latin-1", "caf\xe9", false, "caf\xc3\xa9" },
    { "FF", "\xff", false, "\xc3\xbf" },
    { "a surrogate", "\xed\xa0\x80", false, "\xc3\xad\xc2\xa0" + euro },
    { "beyond U+10FFFF", "\xf4\x90\x80\x80", false, "\xc3\xb4\x07" + euro + euro },
    { "cut off", "\xe2\x82", false, "\xc3\xa2\xe2\x80\x9a" },
    { "&#0;", "&#0;", true, replacement },
    { "&#x400000;", "&#x400000;", true, replacement },
    { "&#x110000;", "&#x110000;", true, replacement },
    { "&#xD800;", "&#xD800;", true, replacement },
    { "&#4294967296; (0 in 32 bits)", "&#4294967296;", true, replacement },
    { "&#4294967349; (a 5 in 32 bits)", "&#4294967349;", true, replacement },
    { "&#4294967343; (a slash in 32 bits)", "&#4294967343;", true, replacement },
    { "&#1a; (a semicolon to the parser)", "&#1a;", true, replacement },
    { "&#9:; (a d to the parser)", "&#9:;", true, replacement },
};

const std::string accented = "Caf\xc3\xa9 \xc3\xa4rger";
const std::string cjk = "\xe9\x9f\xb3\xe8\x89\xb2";

juce::String text (const std::string& bytes) { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }

std::string presetText (const std::string& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<qel curprogram=\"0\" version=\"1.1\"><programs>"
           "<program programname=\"stored\" filtercutoff=\"0.25\" "
           + attributes + "/></programs></qel>\r\n";
}

std::string settingsText (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

std::string settingsValue (const std::string& key, const std::string& value)
{
    return "  <VALUE name=\"" + key + "\" val=\"" + value + "\"/>\n";
}

/** Every file item of a menu and its submenus, and every submenu's name. */
void collectMenu (const juce::PopupMenu& menu, std::set<std::string>& files, std::set<std::string>& folders)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            folders.insert (item.text.toStdString());
            collectMenu (*item.subMenu, files, folders);
        }
        else if (item.itemID >= PresetMenuState::firstPresetId)
        {
            files.insert (item.text.toStdString());
        }
    }
}

struct HostileTextTest : test::CoreFixture
{
    std::string presetFolder() const { return juce::File (core->getPresetFolder()).getFullPathName().toStdString(); }
};
}

TEST_F (HostileTextTest, EveryWalkOfThePresetTreeSkipsNamesThatAreNoUtf8)
{
    const juce::File folder (core->getPresetFolder());
    ASSERT_TRUE (folder.deleteRecursively());
    const auto root = presetFolder() + "/";

    // Well-formed names, and a name and a folder with each hostile text;
    // the references are well-formed names like any other.
    std::set<std::string> expectedFiles, expectedNames, expectedFolders;
    const auto add = [&] (const std::string& relative, bool listed)
    {
        test::writeRawFile (root + relative, presetText ("volume=\"0.7\""));
        if (! listed)
            return;

        expectedFiles.insert (root + relative);
        const auto name = relative.substr (relative.rfind ('/') + 1);
        expectedNames.insert (name.substr (0, name.size() - std::string (".hrlprog").size()));
        if (const auto slash = relative.find ('/'); slash != std::string::npos)
            expectedFolders.insert (relative.substr (0, slash));
    };

    add (accented + ".hrlprog", true);
    add (cjk + ".hrlprog", true);
    add ("Pads " + cjk + "/" + accented + " pad.hrlprog", true);
    for (const auto& h : hostile)
    {
        add ("N" + h.text + " pad.hrlprog", h.reference);
        add ("F" + h.text + "/inside " + h.what + ".hrlprog", h.reference);
        if (! h.reference)
            test::writeRawFile (root + "F" + h.text + "/default.hrlprog", presetText ("volume=\"0.1\""));
    }

    const auto files = listPresetFiles (*core);
    std::set<std::string> listed;
    for (const auto& file : files)
        listed.insert (file.getFullPathName().toStdString());
    EXPECT_EQ (expectedFiles, listed);

    // The default program stands only in folders whose names are no UTF-8.
    EXPECT_EQ (juce::File(), findDefaultProgramFile (core->getPresetFolder()));

    std::set<std::string> menuFiles, menuFolders;
    PresetMenuState menu;
    collectMenu (menu.buildMenu (*core), menuFiles, menuFolders);
    menuFolders.erase ("Microtuning");
    EXPECT_EQ (expectedNames, menuFiles);
    EXPECT_EQ (expectedFolders, menuFolders);

    // Every file listed loads, by program change as by the arrows.
    for (int i = 0; i < files.size(); ++i)
    {
        set (ParameterIds::volume, 0.2f);
        loadPresetByIndex (*core, i);
        EXPECT_FLOAT_EQ (0.7f, value (ParameterIds::volume)) << files[i].getFullPathName();
    }
}

TEST_F (HostileTextTest, ATuningFileThatIsNoUtf8IsReadAsWindows1252)
{
    test::ScratchFolder scratch;
    SynthParams params (44100.0f, nullptr);
    juce::CriticalSection lock;
    const auto tuningOf = [&] (const std::string& fileText)
    {
        const auto path = scratch.folder.getFullPathName().toStdString() + "/scale.tun";
        test::writeRawFile (path, fileText);
        loadTunFile (juce::File (path), &params, lock);
        return params.tuningTable[60];
    };

    EXPECT_EQ (61.0f, tuningOf ("; " + accented + " " + cjk + "\r\n[Tuning]\r\nnote 60=6100\r\n"));

    // A note line with the hostile text after its value and a tail long
    // enough to be written over: read as Windows-1252, the text after the
    // number is tolerated like any other; references are only text here.
    for (const auto& h : hostile)
        EXPECT_EQ (61.0f, tuningOf ("[Tuning]\r\nnote 60=6100" + h.text + " " + std::string (70, 'A') + "\r\n")) << h.what;
}

TEST_F (HostileTextTest, ASettingsValueThatIsNoTextFallsBackAsABadValueDoes)
{
    destroyCore();
    const auto settingsFile = test::settingsFolder().getChildFile ("QEL-Harlune.xml").getFullPathName().toStdString();
    const auto home = juce::File ("~").getFullPathName().toStdString();
    const auto existingFolder = home + "/" + accented + " " + cjk;
    test::writeRawFile (existingFolder + "/scale.tun", "[Tuning]\nnote 60=6100\n");

    // What an instance makes of a settings file: the preset folder, where
    // the tuning dialog opens, the zoom and the two switches.
    const auto effective = [&] (const std::string& values)
    {
        test::writeRawFile (settingsFile, settingsText (values));
        Settings settings;
        return settings.getPresetFolder() + "|" + settings.getTuningDirectory() + "|"
               + juce::String (settings.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0)) + "|"
               + juce::String ((int) settings.isMidiProgramChangeDisabled()) + juce::String ((int) settings.isMidiOutputDisabled());
    };

    // Well-formed values with accents and CJK characters are read.
    const auto wellFormed = effective (settingsValue ("presetDirectory", existingFolder)
                                       + settingsValue ("tuningDirectory", existingFolder + "/scale.tun"));
    EXPECT_TRUE (wellFormed.startsWith (text (existingFolder + "/presets/|" + existingFolder + "/scale.tun/|"))) << wellFormed;

    // Each key with each hostile text, beside another key's good value. A
    // file that is no UTF-8 is read as Windows-1252, and a reference makes
    // its value bad: either way the value is bad, like a "?" in its place,
    // and the other key stays.
    struct Key
    {
        const char* name;
        std::string before, after;
    };
    const Key keys[] = {
        { "presetDirectory", "~", std::string (64, 'A') },
        { "presetDirectory", existingFolder, "" },
        { "tuningDirectory", existingFolder + "/scale.tun", "" },
        { "scale", "", "1.5" },
        { "midiprogramchangedisabled", "", "true" },
        { "midioutputdisabled", "", "1" },
    };

    for (const auto& key : keys)
    {
        const auto other = std::string (key.name) == "midioutputdisabled" ? settingsValue ("scale", "2")
                                                                          : settingsValue ("midioutputdisabled", "1");
        const auto asBadValue = effective (settingsValue (key.name, key.before + "?" + key.after) + other);

        for (const auto& h : hostile)
        {
            SCOPED_TRACE (std::string (key.name) + " with " + h.what);
            EXPECT_EQ (asBadValue, effective (settingsValue (key.name, key.before + h.text + key.after) + other));
        }
    }
}

TEST_F (HostileTextTest, APresetOrStateThatIsNoUtf8IsReadAsWindows1252AndABadReferenceFallsBack)
{
    test::ScratchFolder scratch;
    const auto presetPath = scratch.folder.getFullPathName().toStdString() + "/" + accented + " " + cjk + ".hrlprog";

    const auto loadPreset = [&] (const std::string& attributes)
    {
        test::writeRawFile (presetPath, presetText (attributes));
        set (ParameterIds::volume, 0.2f);
        set (ParameterIds::filtercutoff, 0.6f);
        core->loadPresetFile (juce::File (text (presetPath)));
        return std::pair { value (ParameterIds::volume), value (ParameterIds::filtercutoff) };
    };

    const auto restoreState = [&] (const std::string& attributes)
    {
        juce::MemoryOutputStream chunk;
        const auto state = "<qel version=\"1.1\"><programs><program filtercutoff=\"0.25\" " + attributes + "/></programs></qel>";
        chunk.writeInt (0x21324356);
        chunk.writeInt ((int) state.size());
        chunk.write (state.data(), state.size());
        chunk.writeByte (0);

        set (ParameterIds::volume, 0.2f);
        set (ParameterIds::filtercutoff, 0.6f);
        core->changeProgramName (0, "kept");
        restoreHostState (chunk.getMemoryBlock());
        return std::pair { value (ParameterIds::volume), value (ParameterIds::filtercutoff) };
    };

    // Well-formed: read whole, names with accents and CJK characters too.
    EXPECT_EQ (std::pair (0.7f, 0.25f), loadPreset ("volume=\"0.7\""));
    EXPECT_EQ (text (accented + " " + cjk), core->getCurrentProgramName());
    EXPECT_EQ (std::pair (0.7f, 0.25f), restoreState ("volume=\"0.7\" programname=\"" + accented + cjk + "\""));
    EXPECT_EQ (text (accented + cjk), core->getCurrentProgramName());

    const auto presetAsBadValue = loadPreset ("volume=\"?0.7\"");
    const auto stateAsBadValue = restoreState ("volume=\"?0.7\"");

    for (const auto& h : hostile)
    {
        SCOPED_TRACE (h.what);

        // The value holding it is bad; the rest of the program loads.
        core->setCurrentProgramPath ({});
        EXPECT_EQ (presetAsBadValue, loadPreset ("volume=\"" + h.text + "0.7\""));
        EXPECT_EQ (text (presetPath), core->getCurrentProgramPath());

        EXPECT_EQ (stateAsBadValue, restoreState ("volume=\"" + h.text + "0.7\" programname=\"P" + h.text + "Q\""));
        EXPECT_EQ (text ("P" + h.inText + "Q"), core->getCurrentProgramName());
    }
}
