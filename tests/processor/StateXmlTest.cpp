/*
 * Tests that a program's parameters are saved as XML attributes and restored, and that the MIDI
 * controller map is saved and read as child elements. Each test builds a fresh fixture: a bare
 * processor and the ParameterStore that wraps its parameters. The tests drive writeProgram,
 * restoreProgram, writeMidiMapXml and readMidiMapXml, then read the results back through the
 * store. They pin down attribute order, how missing or non-numeric attributes load, the
 * arpeggiator lock, the version-dependent conversion of arpspecialmode and which controller map
 * entries are accepted.
 */
#include "processor/StateXml.h"
#include "harness/BareProcessor.h"
#include "support/JuceGTest.h"

using namespace harlune;
using harlune::test::str;

namespace
{
struct ProgramXmlTest : ::testing::Test
{
    test::BareProcessor processor;
    // Declared after processor on purpose: members initialise in declaration order, and the
    // store's initialiser needs the processor to exist.
    ParameterStore store { processor };

    float value (const juce::String& id) { return store.getParameterValue (id); }

    void set (const juce::String& id, float normalised)
    {
        // Goes through setValueNotifyingHost, so a value set here is seen just as a host change
        // would be.
        store.parametersById[id]->setValueNotifyingHost (normalised);
    }

    // juce::parseXML returns nullptr for malformed text, and the tests dereference the result, so
    // every input must be well-formed XML.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text) { return juce::parseXML (text); }
};
}

TEST_F (ProgramXmlTest, WritesPathNameAndEveryParameterInIndexOrder)
{
    store.setProgramPath ("/presets/Bass/Deep.hrlprog");
    set (ParameterIds::filtercutoff, 0.3f);

    juce::XmlElement program ("program");
    writeProgram (program, store);

    // 58 attributes are expected: path and programname first, then 56 parameters from modulation
    // at index 2 to portamentopoly at index 57.
    ASSERT_EQ (58, program.getNumAttributes());
    EXPECT_EQ (str ("path"), program.getAttributeName (0));
    EXPECT_EQ (str ("/presets/Bass/Deep.hrlprog"), program.getAttributeValue (0));
    EXPECT_EQ (str ("programname"), program.getAttributeName (1));
    // The program name was never set here, so it comes from the store's initial state.
    EXPECT_EQ (str ("Startup"), program.getAttributeValue (1));
    EXPECT_EQ (str ("modulation"), program.getAttributeName (2));
    EXPECT_EQ (str ("portamentopoly"), program.getAttributeName (57));

    EXPECT_EQ (str ("0.0"), program.getStringAttribute ("modulation"));
    EXPECT_EQ (str ("1.0"), program.getStringAttribute ("dcosawenabled"));
    EXPECT_EQ (str ("0.5"), program.getStringAttribute ("volume"));
    EXPECT_EQ (0.3f, (float) program.getDoubleAttribute ("filtercutoff")); // reads back exactly
}

TEST_F (ProgramXmlTest, RoundTripWithTheValuesThatDoNotTravel)
{
    // Give every parameter an uneven value, save, disturb, restore.
    int i = 0;
    // (i * 37) % 100 steps 0, 0.37, 0.74, 0.11, ... Because 37 and 100 share no factor, the first
    // 100 parameters all get distinct values, so a value restored to the wrong parameter would
    // show.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost ((float) ((i++ * 37) % 100) / 100.0f);
    // The loop also gave the lock parameter a value, so it is cleared afterwards.
    set (ParameterIds::arpnotloadsettings, 0.0f); // the lock would keep the arpeggiator group

    juce::XmlElement program ("program");
    writeProgram (program, store);
    std::map<juce::String, float> saved;
    for (auto* parameter : processor.getParameters())
        saved[dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID()] = parameter->getValue();

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.99f);
    set (ParameterIds::arpnotloadsettings, 0.0f);

    // Version 1.1 loads arpspecialmode unchanged (see OldFilesConvertTheSpecialMode), so it can
    // take part in the round trip.
    restoreProgram (program, store, 1.1f);

    for (const auto& [id, before] : saved)
    {
        SCOPED_TRACE (id);
        // These two parameters come back as 0 whatever was saved.
        if (id == "lfomanualtriggeractive" || id == "panic")
            EXPECT_EQ (0.0f, value (id));
        else if (id == "modulation" || id == "midilearn")
            EXPECT_EQ (0.99f, value (id)); // never restored
        else if (id == "arpnotloadsettings")
            EXPECT_EQ (0.0f, value (id));
        else
            EXPECT_FLOAT_EQ (before, value (id));
    }
}

TEST_F (ProgramXmlTest, MissingAttributesTakeFixedValuesNotDefaults)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.7f);
    set (ParameterIds::arpnotloadsettings, 0.0f);

    // A capital letter makes an attribute a stranger.
    restoreProgram (*parse ("<program Volume='0.9'/>"), store, 1.1f);

    // Every parameter was 0.7 before the restore, so each value listed here comes from the restore
    // itself: neither the old value nor the default survives. volume reads 0.5 because 'Volume'
    // does not match it.
    const std::pair<const juce::String&, float> expected[] = {
        { ParameterIds::dcosawenabled, 0.0f },
        { ParameterIds::adsrsustain, 0.0f },
        { ParameterIds::lforate, 0.0f },
        { ParameterIds::filtercutoff, 1.0f },
        { ParameterIds::volume, 0.5f },
        { ParameterIds::masterfinetune, 0.5f },
        { ParameterIds::octavetranspose, 0.5f },
        { ParameterIds::arprate, 0.5f },
        { ParameterIds::maxpoly, 0.45f },
        { ParameterIds::keytranspose, 0.5f },
        { ParameterIds::arpspecialmode, 0.0f },
        { ParameterIds::hostsync, 0.0f },
    };
    for (const auto& [id, v] : expected)
        EXPECT_FLOAT_EQ (v, value (id)) << id;

    // With no name or path attributes, the name becomes "Not Saved" and the path is emptied.
    EXPECT_EQ (str ("Not Saved"), store.getProgramName());
    EXPECT_EQ (juce::String(), store.getProgramPath());

    // Text that is no number reads as 0.
    restoreProgram (*parse ("<program volume='loud' filtercutoff=''/>"), store, 1.1f);
    EXPECT_EQ (0.0f, value (ParameterIds::volume));
    EXPECT_EQ (0.0f, value (ParameterIds::filtercutoff));
}

TEST_F (ProgramXmlTest, NameAndPathRules)
{
    // The upper-case PROGRAM tag is still accepted as a program, while <patch> below is rejected.
    restoreProgram (*parse ("<PROGRAM programname='Lead' path='/a.hrlprog'/>"), store, 1.1f);
    EXPECT_EQ (str ("Lead"), store.getProgramName());
    EXPECT_EQ (str ("/a.hrlprog"), store.getProgramPath());

    // A path that is already set stays.
    restoreProgram (*parse ("<program programname='Pad' path='/b.hrlprog'/>"), store, 1.1f);
    EXPECT_EQ (str ("Pad"), store.getProgramName());
    EXPECT_EQ (str ("/a.hrlprog"), store.getProgramPath());

    // An element that is not a program changes nothing.
    set (ParameterIds::volume, 0.8f);
    restoreProgram (*parse ("<patch programname='X' volume='0.1'/>"), store, 1.1f);
    EXPECT_EQ (str ("Pad"), store.getProgramName());
    EXPECT_FLOAT_EQ (0.8f, value (ParameterIds::volume));
}

TEST_F (ProgramXmlTest, ArpeggiatorLockKeepsTheWholeGroup)
{
    const juce::String group[] = { ParameterIds::arpenabled, ParameterIds::arpsyncenabled, ParameterIds::arpmode,
                                   ParameterIds::arprange, ParameterIds::arprate, ParameterIds::arpsyncmode,
                                   ParameterIds::voicehold, ParameterIds::miditriggerarp16sync,
                                   ParameterIds::midiclocksync, ParameterIds::hostsync, ParameterIds::arpspecialmode };
    for (const auto& id : group)
        set (id, 0.0f);
    set (ParameterIds::arpenabled, 1.0f);
    set (ParameterIds::arprate, 0.25f);
    // With the lock set, every group member keeps the value it had. Each member was zeroed first,
    // apart from arpenabled at 1 and arprate at 0.25, so any loaded value would show.
    set (ParameterIds::arpnotloadsettings, 1.0f);

    restoreProgram (*parse ("<program arpenabled='0' arprate='0.9' hostsync='1' arpmode='1' volume='0.3'/>"), store, 1.1f);
    EXPECT_EQ (1.0f, value (ParameterIds::arpenabled));
    EXPECT_EQ (0.25f, value (ParameterIds::arprate));
    EXPECT_EQ (0.0f, value (ParameterIds::hostsync));
    EXPECT_EQ (0.0f, value (ParameterIds::arpmode));
    EXPECT_FLOAT_EQ (0.3f, value (ParameterIds::volume)); // everything else loads

    // With the lock cleared, the group loads like any other parameter.
    set (ParameterIds::arpnotloadsettings, 0.0f);
    restoreProgram (*parse ("<program arpenabled='0' arprate='0.9'/>"), store, 1.1f);
    EXPECT_EQ (0.0f, value (ParameterIds::arpenabled));
    EXPECT_FLOAT_EQ (0.9f, value (ParameterIds::arprate));
}

TEST_F (ProgramXmlTest, OldFilesConvertTheSpecialMode)
{
    struct Case
    {
        float version;
        const char* stored;
        float expected;
    };
    // Files of version 1.0 scale the stored value by 2/3: 0.5 becomes 1/3, 1 becomes 2/3 and 0
    // stays 0. Versions 1.1 and 1.2 load it as stored.
    const Case cases[] = {
        { 1.0f, "0.5", 1.0f / 3.0f },
        { 1.0f, "1", 2.0f / 3.0f },
        { 1.0f, "0", 0.0f },
        { 1.1f, "0.5", 0.5f },
        { 1.2f, "1", 1.0f },
    };

    for (const auto& c : cases)
    {
        restoreProgram (*parse (juce::String ("<program arpspecialmode='") + c.stored + "'/>"), store, c.version);
        EXPECT_FLOAT_EQ (c.expected, value (ParameterIds::arpspecialmode)) << c.version << " " << c.stored;
    }
}

TEST_F (ProgramXmlTest, MidiMapWritesBoundControllersAndReadsOnlyValidOnes)
{
    // controllerMap is indexed by controller number and holds a parameter index. Only nonzero
    // entries are written, so three children are expected.
    store.controllerMap[20] = 10;
    store.controllerMap[0] = 3;
    store.controllerMap[255] = 7;

    juce::XmlElement root ("qel");
    writeMidiMapXml (root, store);
    auto* map = root.getChildByName ("midimap");
    ASSERT_NE (nullptr, map);
    ASSERT_EQ (3, map->getNumChildElements());
    // The first child is for controller 0, the lowest bound number. Each child lists param before
    // controllernumber.
    EXPECT_EQ (str ("3"), map->getChildElement (0)->getStringAttribute ("param"));
    EXPECT_EQ (str ("0"), map->getChildElement (0)->getStringAttribute ("controllernumber"));
    EXPECT_EQ (str ("param"), map->getChildElement (1)->getAttributeName (0));
    EXPECT_EQ (str ("controllernumber"), map->getChildElement (1)->getAttributeName (1));

    store.clearControllerMap();
    // Reading does not clear the map first, so these entries stay unless a map entry names their
    // controller.
    store.controllerMap[30] = 12; // kept: the map only adds
    store.controllerMap[40] = 12;
    // The container tag is written as midimap and read here as MidiMap, so it is matched without
    // regard to case. The <other> child still binds 255, so child tags are not checked. Only
    // controllers 20 and 255 end up bound.
    readMidiMapXml (*parse ("<qel><MidiMap>"
                            "<map param='10' controllernumber='20'/>"
                            "<map param='3' controllernumber='0'/>"
                            "<map param='3' controllernumber='6'/>"
                            "<map param='3' controllernumber='300'/>"
                            "<other param='7' controllernumber='255'/>"
                            "<map param='9'/>"
                            "<map controllernumber='30'/>"
                            "<map param='3' controllernumber='4294967297'/>"
                            "<map param='4294967299' controllernumber='40'/>"
                            "</MidiMap></qel>"),
                    store);

    EXPECT_EQ (10, store.controllerMap[20].load());
    EXPECT_EQ (0, store.controllerMap[0].load());
    EXPECT_EQ (0, store.controllerMap[6].load());
    EXPECT_EQ (7, store.controllerMap[255].load());
    EXPECT_EQ (0, store.controllerMap[30].load()); // no param: unbinds
    // 4294967297 (2^32 + 1) would wrap to 1 in 32 bits. It binds nothing, and neither does a param
    // past the integer range for controller 40.
    EXPECT_EQ (0, store.controllerMap[1].load());  // numbers past the integer range are none
    EXPECT_EQ (0, store.controllerMap[40].load());

    // Without a midimap child the map is left as it was.
    readMidiMapXml (*parse ("<qel/>"), store);
    EXPECT_EQ (10, store.controllerMap[20].load());
}
