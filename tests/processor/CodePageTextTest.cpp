// Text from outside in the encodings real files hold: tuning files exported
// by older tools carry comments in Windows-1252, presets and settings edited
// on Windows carry names in it, Notepad saves "Unicode" as UTF-16 with a
// byte-order mark, and some tools pad a file with 0 bytes. Every reader of
// file text (preset, .tun, settings) and of a host's state takes each of them
// as the framework always read it: well-formed UTF-8 as UTF-8, UTF-16 with its
// mark as UTF-16, anything else as Windows-1252, up to the first 0.

#include "processor/ParameterIds.h"
#include "processor/Settings.h"
#include "support/CoreFixture.h"
#include "support/HostileFiles.h"

#include <string>

using namespace harlune;
using harlune::test::str;

namespace
{
juce::String text (const std::string& utf8) { return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()); }

/** utf8 as UTF-16 of the given byte order, its byte-order mark first. */
std::string utf16 (const std::string& utf8, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
    const auto source = text (utf8);
    for (const auto* unit = source.toUTF16().getAddress(); *unit != 0; ++unit)
    {
        const auto u = (unsigned) *unit;
        const char high = (char) (u >> 8), low = (char) (u & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }
    return bytes;
}

/** One text in each of the encodings a file may hold it in: what the reader
    must make of it is the same text. latin1 is the text in Windows-1252. */
struct Encoded
{
    const char* what;
    std::string bytes;
};

std::vector<Encoded> encodings (const std::string& utf8, const std::string& latin1)
{
    return {
        { "UTF-8", utf8 },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf" + utf8 },
        { "Windows-1252", latin1 },
        { "UTF-16 LE", utf16 (utf8, false) },
        { "UTF-16 BE", utf16 (utf8, true) },
        { "UTF-8, then a 0 byte and more", utf8 + std::string ("\0\xff<", 3) },
        { "Windows-1252, then a 0 byte and more", latin1 + std::string ("\0\xc3\xa9<", 4) },
    };
}

struct CodePageTextTest : test::CoreFixture
{
    test::ScratchFolder scratch;

    std::string path (const std::string& name) const { return scratch.folder.getFullPathName().toStdString() + "/" + name; }
};
}

TEST_F (CodePageTextTest, ATuningFileWithALatin1CommentRetunes)
{
    const std::string utf8 = "; Werckmeister III nach Andreas M\xc3\xbcller, 440 Hz\r\n[Tuning]\r\nnote 69=6950\r\n";
    const std::string latin1 = "; Werckmeister III nach Andreas M\xfcller, 440 Hz\r\n[Tuning]\r\nnote 69=6950\r\n";

    auto cases = encodings (utf8, latin1);
    cases.push_back ({ "overlong forms in a comment", "; \xc0\x80 \xe0\x80\x80\r\n[Tuning]\r\nnote 69=6950\r\n" });
    // A later line for the same note would win, were the text after the 0
    // read.
    cases.push_back ({ "a line after a 0 byte", std::string ("[Tuning]\r\nnote 69=6950\r\n\0note 69=7000\r\n", 40) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::writeRawFile (path ("scale.tun"), c.bytes);
        tuningTable()[69] = 71.0f; // a tuning loaded before
        core->loadTuningFile (juce::File (path ("scale.tun")));
        EXPECT_EQ (69.5f, tuningTable()[69]);
        EXPECT_EQ (60.0f, tuningTable()[60]);
    }
}

TEST_F (CodePageTextTest, ADefaultProgramWithALatin1NameLoads)
{
    const auto preset = [] (const std::string& name)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<qel curprogram=\"0\" version=\"1.1\"><programs><program programname=\""
               + name + "\" filtercutoff=\"0.25\"/></programs></qel>\r\n";
    };
    const auto defaultFile = defaultPresetFolder().getChildFile ("default.hrlprog").getFullPathName().toStdString();

    auto cases = encodings (preset ("Caf\xc3\xa9 M\xc3\xbcller"), preset ("Caf\xe9 M\xfcller"));
    cases.push_back ({ "an overlong 0 in the name", preset ("Caf\xc0\x80") });
    cases.push_back ({ "an overlong 0 in three bytes in the name", preset ("Caf\xe0\x80\x80") });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::writeRawFile (defaultFile, c.bytes);
        recreateCore();
        EXPECT_EQ (0.25f, value (ParameterIds::filtercutoff));
        EXPECT_EQ (str ("default"), core->getCurrentProgramName());
    }
}

TEST_F (CodePageTextTest, AHostStateInACodePageRestoresWithItsName)
{
    const auto state = [] (const std::string& name)
    { return "<qel version=\"1.1\"><programs><program programname=\"" + name + "\" volume=\"0.9\"/></programs></qel>"; };

    struct Case
    {
        const char* what;
        std::string text;
        std::string name; // as UTF-8
    };
    std::vector<Case> cases;
    for (const auto& e : encodings (state ("Caf\xc3\xa9 M\xc3\xbcller"), state ("Caf\xe9 M\xfcller")))
        cases.push_back ({ e.what, e.bytes, "Caf\xc3\xa9 M\xc3\xbcller" });
    cases.push_back ({ "an overlong 0", state ("x\xc0\x80y"), "x\xc3\x80\xe2\x82\xacy" });
    cases.push_back ({ "an overlong 0 in three bytes", state ("x\xe0\x80\x80y"), "x\xc3\xa0\xe2\x82\xac\xe2\x82\xacy" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryOutputStream chunk;
        chunk.writeInt (0x21324356);
        chunk.writeInt ((int) c.text.size());
        chunk.write (c.text.data(), c.text.size());
        chunk.writeByte (0);

        set (ParameterIds::volume, 0.3f);
        core->changeProgramName (0, "Kept");
        restoreHostState (chunk.getMemoryBlock());
        EXPECT_FLOAT_EQ (0.9f, value (ParameterIds::volume));
        EXPECT_EQ (text (c.name), core->getCurrentProgramName());
    }
}

TEST_F (CodePageTextTest, ASettingsFileInACodePageIsReadAndASaveKeepsItsKeys)
{
    destroyCore();
    const auto settingsFile = test::settingsFolder().getChildFile ("QEL-Harlune.xml");
    const auto home = juce::File ("~").getFullPathName().toStdString();
    const auto folder = text (home + "/Caf\xc3\xa9 M\xc3\xbcller");
    ASSERT_TRUE (juce::File (folder).createDirectory());

    const auto settings = [&] (const std::string& name)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"presetDirectory\" val=\"" + home + "/" + name
               + "/\"/>\n  <VALUE name=\"midioutputdisabled\" val=\"1\"/>\n</PROPERTIES>\n";
    };

    for (const auto& c : encodings (settings ("Caf\xc3\xa9 M\xc3\xbcller"), settings ("Caf\xe9 M\xfcller")))
    {
        SCOPED_TRACE (c.what);
        test::wipeUserData();
        test::writeRawFile (settingsFile.getFullPathName().toStdString(), c.bytes);
        {
            Settings opened;
            EXPECT_EQ (folder + "/presets/", opened.getPresetFolder());
            EXPECT_TRUE (opened.isMidiOutputDisabled());
            opened.setScale (1.5f);
        }

        // The file written in its place holds every key, as UTF-8.
        Settings reopened;
        EXPECT_EQ (folder + "/presets/", reopened.getPresetFolder());
        EXPECT_TRUE (reopened.isMidiOutputDisabled());
        EXPECT_EQ (1.5, reopened.getUserSettings().getDoubleValue (ParameterIds::scale, 1.0));
        EXPECT_EQ (1, settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "QEL-Harlune.xml*"));
    }
}
