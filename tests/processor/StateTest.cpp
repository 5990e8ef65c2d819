// The instrument's state as the host saves and restores it, and the rules a
// restore follows on the processor: which program a chunk selects, what it
// leaves alone, and what an incomplete chunk still changes.

#include "processor/PresetFolder.h"
#include "support/CoreFixture.h"
#include "support/MessageLoop.h"

#include <map>

using namespace harlune;
using harlune::test::str;

namespace
{
using StateTest = test::CoreFixture;

// Every parameter of core is expected to be a RangedAudioParameter, because the cast result is
// dereferenced without a check.
juce::String parameterId (juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
}
}

TEST_F (StateTest, HostStateRoundTripWithTheValuesThatDoNotTravel)
{
    int i = 0;
    for (auto* parameter : core->getParameters())
        parameter->setValueNotifyingHost ((float) ((i++ * 37) % 100 + 1) / 101.0f);
    set (ParameterIds::arpnotloadsettings, 0.2f); // on, it would keep the arpeggiator group

    // The last sync source switched on switches the others off.
    ASSERT_TRUE (test::runMessagesUntil ([&]
                                         {
        // The spread values switch on more than one sync source. Their exclusion is waited for on
        // the message thread, so the saved values are taken after it has settled.
        int on = 0;
        for (const auto& id : { ParameterIds::miditriggerarp16sync, ParameterIds::midiclocksync, ParameterIds::hostsync })
            on += value (id) > 0.0f ? 1 : 0;
        return on == 1; }));

    // The state also carries the program name, a tuning table entry, a voice detune and a MIDI map
    // entry, which are not parameters.
    core->changeProgramName (0, "Round Trip");
    tuningTable()[60] = 60.25f;
    voiceTuning (2).setDetune (0.8f);
    store().controllerMap[30] = 12;

    std::map<juce::String, float> saved;
    for (auto* parameter : core->getParameters())
        saved[parameterId (parameter)] = parameter->getValue();
    const auto state = hostState();

    // Every value is overwritten before the restore, so each check below shows what the restore
    // itself set.
    for (auto* parameter : core->getParameters())
        parameter->setValueNotifyingHost (0.99f);
    set (ParameterIds::arpnotloadsettings, 0.3f);
    core->changeProgramName (0, "Other");
    tuningTable()[60] = 0.0f;
    voiceTuning (2).reset();
    core->clearMidiMap();

    restoreHostState (state);

    for (const auto& [id, before] : saved)
    {
        SCOPED_TRACE (id);
        // Values that do not travel: the manual LFO trigger and panic come back as 0, modulation
        // and MIDI learn keep the 0.99 set after saving, and the arpeggiator lock keeps 0.3.
        if (id == ParameterIds::lfomanualtriggeractive || id == ParameterIds::panic)
            EXPECT_EQ (0.0f, value (id));
        else if (id == ParameterIds::modulation || id == ParameterIds::midilearn)
            EXPECT_EQ (0.99f, value (id));
        else if (id == ParameterIds::arpnotloadsettings)
            EXPECT_EQ (0.3f, value (id));
        else
            EXPECT_EQ (before, value (id)); // the text keeps every bit of the float
    }

    EXPECT_EQ (str ("Round Trip"), core->getCurrentProgramName());
    EXPECT_EQ (60.25f, tuningTable()[60]);
    EXPECT_EQ (0.8f, voiceTuning (2).detune);
    EXPECT_EQ (12, controller (30));
}

TEST_F (StateTest, HostStateBytesOfAFreshInstance)
{
    const auto block = hostState();
    const auto* bytes = static_cast<const char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    // The chunk opens with a fixed 32-bit marker read in little-endian order, followed by the
    // text's length as a second 32-bit little-endian value.
    EXPECT_EQ (0x21324356u, juce::ByteOrder::littleEndianInt (bytes));
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // Eight header bytes, then the text, then one zero byte, so the stored length excludes the
    // terminator.
    ASSERT_EQ (8 + length + 1, block.getSize());
    EXPECT_EQ (0, bytes[8 + length]);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) length);
    // The length counts UTF-8 bytes, not characters.
    EXPECT_EQ (length, text.getNumBytesAsUTF8());
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<qel curprogram=\"0\" version=\"1.1\"><programs><program path=\"\" programname=\"Startup\" "))
        << text.substring (0, 120);

    const auto xml = juce::parseXML (text);
    ASSERT_NE (nullptr, xml);
    const auto* program = xml->getChildByName ("programs")->getChildElement (0);
    ASSERT_NE (nullptr, program);
    // A fresh program has 58 attributes and exactly two child elements: a 128-entry tuning table
    // and six voice tunings.
    EXPECT_EQ (58, program->getNumAttributes());
    ASSERT_EQ (2, program->getNumChildElements());
    EXPECT_EQ (128, program->getChildByName ("tuningtable")->getNumChildElements());
    EXPECT_EQ (6, program->getChildByName ("voicetunings")->getNumChildElements());
    ASSERT_NE (nullptr, xml->getChildByName ("midimap"));
    EXPECT_EQ (0, xml->getChildByName ("midimap")->getNumChildElements());
    // The MIDI map is present even when empty, and it is the root's second child, after programs.
    EXPECT_EQ (xml->getChildElement (1), xml->getChildByName ("midimap"));
}

TEST_F (StateTest, CurprogramSelectsTheProgram)
{
    struct Case
    {
        const char* curprogram;
        const char* expectedName;
        float expectedVolume;
    };
    // A valid index selects its program. An index past the last of three, a negative one, a
    // missing one and one too large for an int all select the first.
    const Case cases[] = {
        { "1", "Second", 0.2f },
        { "2", "Third", 0.3f },
        { "3", "First", 0.1f },
        { "0", "First", 0.1f },
        { "-1", "First", 0.1f },
        { nullptr, "First", 0.1f },
        { "4294967297", "First", 0.1f }, // past the integer range: no number
        { "-4294967295", "First", 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.curprogram != nullptr ? c.curprogram : "missing");
        auto xml = juce::parseXML ("<qel><programs><program programname='First' volume='0.1'/>"
                                   "<program programname='Second' volume='0.2'/>"
                                   "<program programname='Third' volume='0.3'/></programs></qel>");
        if (c.curprogram != nullptr)
            xml->setAttribute ("curprogram", c.curprogram);

        // Volume is set to a value no program holds, so the expected volume shows which program
        // was applied.
        set (ParameterIds::volume, 0.9f);
        restoreHostState (pack (*xml));
        EXPECT_EQ (str (c.expectedName), core->getCurrentProgramName());
        EXPECT_FLOAT_EQ (c.expectedVolume, value (ParameterIds::volume));
    }
}

TEST_F (StateTest, ElementNamesIgnoreLetterCaseAttributeNamesDoNot)
{
    set (ParameterIds::volume, 0.9f);
    restoreHostState (pack ("<QEL version='1.1'><PROGRAMS><Program programname='Caps' Volume='0.9' filtercutoff='0.25'/>"
                            "</PROGRAMS><MidiMap><map param='10' controllernumber='20'/></MidiMap></QEL>"));

    EXPECT_EQ (str ("Caps"), core->getCurrentProgramName());
    // The program element has only a capitalised Volume, which is not read, yet the 0.9 set before
    // is not kept either.
    EXPECT_EQ (0.5f, value (ParameterIds::volume));
    EXPECT_EQ (0.25f, value (ParameterIds::filtercutoff));
    EXPECT_EQ (10, controller (20));
}

TEST_F (StateTest, OldStatesConvertTheSpecialMode)
{
    struct Case
    {
        const char* version;
        float expected;
    };
    // With no version or version "1", a stored 0.5 is converted to 1/3; version 1.1 keeps it as
    // stored.
    const Case cases[] = { { nullptr, 1.0f / 3.0f }, { "1", 1.0f / 3.0f }, { "1.1", 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version != nullptr ? c.version : "missing");
        // createStateXml gives a full current state as a base, so only the version and the special
        // mode differ between cases.
        auto xml = core->createStateXml ({});
        xml->getChildByName ("programs")->getChildElement (0)->setAttribute ("arpspecialmode", "0.5");
        xml->removeAttribute ("version");
        if (c.version != nullptr)
            xml->setAttribute ("version", c.version);

        set (ParameterIds::arpspecialmode, 1.0f);
        restoreHostState (pack (*xml));
        EXPECT_FLOAT_EQ (c.expected, value (ParameterIds::arpspecialmode));
    }
}

TEST_F (StateTest, LockedArpeggiatorKeepsItsSettingsThroughARestore)
{
    set (ParameterIds::arpenabled, 1.0f);
    set (ParameterIds::arprate, 0.25f);
    set (ParameterIds::arpmode, 0.0f);
    set (ParameterIds::hostsync, 0.0f);
    set (ParameterIds::volume, 0.5f);

    auto xml = core->createStateXml ({});
    auto* program = xml->getChildByName ("programs")->getChildElement (0);
    program->setAttribute ("arpenabled", 0.0);
    program->setAttribute ("arprate", 0.9);
    program->setAttribute ("arpmode", 1.0);
    program->setAttribute ("hostsync", 1.0);
    program->setAttribute ("arpnotloadsettings", 0.0);
    program->setAttribute ("volume", 0.3);

    // With the lock switched on before the restore, the chunk's arpeggiator values and its own
    // lock value are ignored, while volume is still restored.
    set (ParameterIds::arpnotloadsettings, 1.0f);
    restoreHostState (pack (*xml));

    EXPECT_EQ (1.0f, value (ParameterIds::arpenabled));
    EXPECT_EQ (0.25f, value (ParameterIds::arprate));
    EXPECT_EQ (0.0f, value (ParameterIds::arpmode));
    EXPECT_EQ (0.0f, value (ParameterIds::hostsync));
    EXPECT_EQ (1.0f, value (ParameterIds::arpnotloadsettings));
    EXPECT_FLOAT_EQ (0.3f, value (ParameterIds::volume));
}

TEST_F (StateTest, ARestoredSyncSourceSwitchesTheOthersOffBeforeTheRestoreReturns)
{
    // A host reads the parameters back right after a restore, so the
    // exclusion cannot wait for the message thread. Restored in the order
    // trigger, clock, host: host sync, restored last, stays.
    set (ParameterIds::midiclocksync, 1.0f);
    // Lets the message thread settle so that, before the restore, only clock sync is on.
    test::runMessageThreadFor (100);

    auto xml = core->createStateXml ({});
    auto* program = xml->getChildByName ("programs")->getChildElement (0);
    program->setAttribute ("miditriggerarp16sync", 1.0);
    program->setAttribute ("midiclocksync", 0.0);
    program->setAttribute ("hostsync", 1.0);

    restoreHostState (pack (*xml));

    EXPECT_EQ (0.0f, value (ParameterIds::miditriggerarp16sync));
    EXPECT_EQ (0.0f, value (ParameterIds::midiclocksync));
    EXPECT_EQ (1.0f, value (ParameterIds::hostsync));
    // The synth parameters must also reflect the exclusion when the restore returns, not only the
    // parameter values.
    EXPECT_TRUE (core->getSynthParams()->hostSync);
    EXPECT_FALSE (core->getSynthParams()->midiTriggerArp16);
}

TEST_F (StateTest, KeepMidiMappingDecidesWhetherTheMapIsRead)
{
    const auto state = pack ("<qel><programs><program/></programs>"
                             "<midimap><map param='10' controllernumber='20'/></midimap></qel>");
    store().controllerMap[30] = 12;

    // With keepMidiMapping set, the chunk's map is not read and the existing entry stays.
    core->keepMidiMapping = true;
    restoreHostState (state);
    EXPECT_EQ (0, controller (20));
    EXPECT_EQ (12, controller (30));

    core->keepMidiMapping = false;
    restoreHostState (state);
    // Reading the map adds its entry without clearing the one already present.
    EXPECT_EQ (10, controller (20));
    EXPECT_EQ (12, controller (30));
}

TEST_F (StateTest, ThePathComesFromTheStateOnlyWhileNoneIsSet)
{
    test::ScratchFolder scratch;
    const auto state = pack ("<qel><programs><program path='/saved/Lead.hrlprog'/></programs></qel>");

    // No path is set at the start, so the restore takes the path from the chunk.
    ASSERT_EQ (juce::String(), core->getCurrentProgramPath());
    restoreHostState (state);
    EXPECT_EQ (str ("/saved/Lead.hrlprog"), core->getCurrentProgramPath());

    const auto preset = scratch.folder.getChildFile ("Bass.hrlprog");
    ASSERT_TRUE (preset.replaceWithText ("<qel><programs><program/></programs></qel>"));
    // Loading a preset file sets the path, and a later restore leaves it in place.
    core->loadPresetFile (preset);
    restoreHostState (state);
    EXPECT_EQ (preset.getFullPathName(), core->getCurrentProgramPath());
}

TEST_F (StateTest, AFactoryPresetKeepsTheTuningTableAndResetsTheVoiceTunings)
{
    tuningTable()[60] = 60.5f;
    tuningTable()[127] = 130.0f;
    voiceTuning (0).setCutoff (1.0f);
    voiceTuning (5).setRelease (0.75f);

    const auto presets = listPresetFiles (*core);
    // The factory presets listed number 358.
    ASSERT_EQ (358, presets.size());
    core->loadPresetFile (presets[0]);

    EXPECT_EQ (presets[0].getFileNameWithoutExtension(), core->getCurrentProgramName());
    EXPECT_EQ (60.5f, tuningTable()[60]);
    EXPECT_EQ (130.0f, tuningTable()[127]);
    // An entry that was never changed still holds its index as its value, and the two entries set
    // above survive loading the preset.
    EXPECT_EQ (59.0f, tuningTable()[59]);
    EXPECT_TRUE (allVoiceTuningsDefault());
}

TEST_F (StateTest, IncompleteStates)
{
    struct Case
    {
        const char* what;
        const char* xml;
        bool mapRead;
        bool changeMessage;
    };
    // Only a root without programs reads the map. An empty programs element reads nothing and
    // sends no change message; a foreign root and text that is not XML send one.
    const Case cases[] = {
        { "root without programs", "<qel><midimap><map param='10' controllernumber='20'/></midimap></qel>", true, true },
        { "empty programs", "<qel><programs/><midimap><map param='10' controllernumber='20'/></midimap></qel>", false, false },
        { "foreign root", "<lex><programs><program volume='0.9'/></programs>"
                          "<midimap><map param='10' controllernumber='20'/></midimap></lex>",
          false, true },
        { "no XML", "<qel><programs>", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Distinctive values are set before each case, and takeChangeMessages clears the count, so
        // each case's checks see only its own restore.
        set (ParameterIds::volume, 0.3f);
        core->changeProgramName (0, "Kept");
        tuningTable()[60] = 60.5f;
        voiceTuning (1).setDetune (0.9f);
        core->clearMidiMap();
        takeChangeMessages();

        // Parsed cases are packed as a proper chunk. The text that is not XML is passed as raw
        // bytes with no header at all.
        if (auto xml = juce::parseXML (c.xml))
            restoreHostState (pack (*xml));
        else
            restoreHostState (juce::MemoryBlock (c.xml, strlen (c.xml)));

        EXPECT_FLOAT_EQ (0.3f, value (ParameterIds::volume));
        EXPECT_EQ (str ("Kept"), core->getCurrentProgramName());
        EXPECT_EQ (60.5f, tuningTable()[60]);
        // The voice tunings return to their defaults in every case, although voice 1 was detuned
        // just before.
        EXPECT_TRUE (allVoiceTuningsDefault());
        EXPECT_EQ (c.mapRead ? 10 : 0, controller (20));
        EXPECT_EQ (c.changeMessage ? 1 : 0, takeChangeMessages());
    }
}

TEST_F (StateTest, AnElementThatIsNoProgramStillGivesTuningsAndTheNameOverride)
{
    set (ParameterIds::volume, 0.3f);
    auto xml = juce::parseXML ("<qel><programs><patch programname='Patch' path='/p.hrlprog' volume='0.9'>"
                               "<tuningtable><entry tuning='0.5'/><entry tuning='1.5'/></tuningtable>"
                               "<voicetunings><voicetuning cutoff='1'/></voicetunings>"
                               "</patch></programs></qel>");
    // A program element under another tag name still supplies its tunings, and the name passed
    // here takes the place of its programname.
    core->restoreStateFromXml (xml.get(), "Override");

    // The element's volume and path are not read.
    EXPECT_FLOAT_EQ (0.3f, value (ParameterIds::volume));
    EXPECT_EQ (str ("Override"), core->getCurrentProgramName());
    EXPECT_EQ (juce::String(), core->getCurrentProgramPath());
    EXPECT_EQ (0.5f, tuningTable()[0]);
    EXPECT_EQ (1.5f, tuningTable()[1]);
    // The tuning table has only two entries, so entry 2 keeps its own index as its value.
    EXPECT_EQ (2.0f, tuningTable()[2]);
    EXPECT_EQ (1.0f, voiceTuning (0).cutoff);
    EXPECT_EQ (0.5f, voiceTuning (0).cutoffOffset);
    EXPECT_EQ (1, takeChangeMessages());
}

TEST_F (StateTest, NumbersThatAreNoUsableValues)
{
    // The framework reads "nan" and "inf" as numbers, and "1e308" overflows a float.
    auto xml = juce::parseXML ("<qel><programs><program volume='nan' filtercutoff='inf' adsrsustain='-1e308'>"
                               "<tuningtable><entry tuning='nan'/><entry tuning='1e308'/><entry tuning='-inf'/>"
                               "<entry tuning='1e30'/></tuningtable>"
                               "<voicetunings><voicetuning cutoff='nan' detune='1e30' attack='-5' decay='inf' release='0.75'/>"
                               "</voicetunings></program></programs></qel>");
    // Volume is set first so that the 0 below comes from the restore.
    set (ParameterIds::volume, 0.7f);
    core->restoreStateFromXml (xml.get(), {});

    // Values that are not usable numbers are replaced: nan volume gives 0, infinite cutoff gives
    // 1, and a sustain below the float range gives 0.
    EXPECT_EQ (0.0f, value (ParameterIds::volume));
    EXPECT_EQ (1.0f, value (ParameterIds::filtercutoff));
    EXPECT_EQ (0.0f, value (ParameterIds::adsrsustain));

    // Every unusable tuning entry leaves the table at its index value.
    EXPECT_EQ (0.0f, tuningTable()[0]);
    EXPECT_EQ (1.0f, tuningTable()[1]);
    EXPECT_EQ (2.0f, tuningTable()[2]);
    EXPECT_EQ (3.0f, tuningTable()[3]); // finite, but far beyond the table's range

    const auto& t = voiceTuning (0);
    // Each unusable voice tuning value is replaced rather than stored, and the usable release of
    // 0.75 gives a releaseFactor of 1.0625.
    EXPECT_EQ (0.5f, t.cutoff);
    EXPECT_EQ (1.0f, t.detune);
    EXPECT_EQ (0.5f, t.detuneOffset);
    EXPECT_EQ (0.0f, t.attack);
    EXPECT_EQ (0.5f, t.attackFactor);
    EXPECT_EQ (1.0f, t.decay);
    EXPECT_EQ (1.0625f, t.releaseFactor);

    // An old file's special mode beyond any switch position.
    for (const auto& [stored, expected] : { std::pair { "1e308", 1.0f }, { "-inf", 0.0f }, { "nan", 0.0f } })
    {
        core->restoreStateFromXml (juce::parseXML (juce::String ("<qel version='1'><programs><program arpspecialmode='")
                                                   + stored + "'/></programs></qel>")
                                       .get(),
                                   {});
        // In a version 1 file the special mode becomes 1 for a huge value, and 0 for negative
        // infinity and for nan.
        EXPECT_EQ (expected, value (ParameterIds::arpspecialmode)) << stored;
    }
}

// A host chunk holds UTF-8 when this instrument wrote it. Its text ends at
// the chunk's terminating zero, whether the length counts it or not; a text
// that is not UTF-8 (a Windows code page, a character cut off at the end) is
// read as Windows-1252, as the framework read it, its UTF-8 pieces included.
TEST_F (StateTest, AChunksTextEndsAtItsZeroAndIsReadAsUtf8OrElseWindows1252)
{
    // Builds a chunk in the layout checked above, with the stored length adjustable. JUCE's
    // writeInt writes little-endian.
    const auto rawChunk = [] (const std::string& text, int extraLength)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size() + extraLength);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const std::string program = "<qel><programs><program programname=\"Caf\xc3\xa9\" volume=\"0.9\"/></programs></qel>";
    struct Case
    {
        const char* what;
        std::string text;
        int extraLength;
        std::string name; // as UTF-8
    };
    // The three length variants must all stop at the zero. A Windows-1252 byte in the name is read
    // as that code page. A UTF-8 sequence cut off at the end sends the whole text to Windows-1252,
    // so each byte of the name's UTF-8 character becomes a character of its own.
    const Case cases[] = {
        { "the length without the zero", program, 0, "Caf\xc3\xa9" },
        { "the length with the zero", program, 1, "Caf\xc3\xa9" },
        { "a length beyond the chunk", program, 1000, "Caf\xc3\xa9" },
        { "a Windows-1252 name", "<qel><programs><program programname=\"Caf\xe9\" volume=\"0.9\"/></programs></qel>", 1, "Caf\xc3\xa9" },
        { "a character cut off at the end", program + "\xe2\x82", 1, "Caf\xc3\x83\xc2\xa9" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (ParameterIds::volume, 0.3f);
        core->changeProgramName (0, "Kept");

        restoreHostState (rawChunk (c.text, c.extraLength));

        // A volume of 0.9 shows that the program was parsed and applied in every case.
        EXPECT_FLOAT_EQ (0.9f, value (ParameterIds::volume));
        EXPECT_EQ (juce::String::fromUTF8 (c.name.data(), (int) c.name.size()), core->getCurrentProgramName());
    }
}
