/*
 * Unit tests for SynthParams and its helpers: the state a new SynthParams starts with, writing and
 * reading the tuning table as XML, writing and reading voice tunings with the values derived from
 * them, and the note-off event MidiOutBuffer produces. Reading is tolerant. Tag names are matched
 * without regard to case, children are taken by position, and values that are missing or not
 * numbers fall back to fixed defaults. Each test builds its own objects, so no state passes
 * between tests.
 */
#include "engine/SynthParams.h"

#include "support/JuceGTest.h"

using namespace harlune;
using harlune::test::str;

namespace
{
// juce::parseXML yields null for malformed text and callers dereference the result unchecked, so
// every literal passed here must be well-formed.
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    return juce::parseXML (juce::String (text));
}

// At a raw value of 0.5 every derived value is neutral: offsets are zero and factors are one.
void expectDefaultTuning (const VoiceTuning& t)
{
    EXPECT_EQ (0.5f, t.cutoff);
    EXPECT_EQ (0.5f, t.detune);
    EXPECT_EQ (0.5f, t.attack);
    EXPECT_EQ (0.5f, t.decay);
    EXPECT_EQ (0.5f, t.release);
    EXPECT_EQ (0.0f, t.cutoffOffset);
    EXPECT_EQ (0.0f, t.detuneOffset);
    EXPECT_EQ (1.0f, t.attackFactor);
    EXPECT_EQ (1.0f, t.decayFactor);
    EXPECT_EQ (1.0f, t.releaseFactor);
}
}

TEST (SynthParams, ConstructionValues)
{
    MidiOutBuffer midi;
    SynthParams params (48000.0f, &midi);

    // The table starts as the identity, where entry n holds pitch n.
    EXPECT_EQ (69.0f, params.tuningTable[69]);
    EXPECT_EQ (0.0f, params.tuningTable[0]);
    EXPECT_EQ (127.0f, params.tuningTable[127]);
    EXPECT_EQ (120.0f, params.bpm);
    // The pointer is kept as given; other tests pass nullptr when no MIDI output is needed.
    EXPECT_EQ (&midi, params.midiOutBuffer);
    EXPECT_FALSE (params.serviceMode);
    EXPECT_FALSE (params.midiLearn);
    EXPECT_EQ (0.0f, params.cutoffSmoother->getValue());
    // The smoother length scales with the sample rate from 1000 at 44100 Hz; at 48000 Hz that is
    // about 1088.4.
    EXPECT_FLOAT_EQ (48000.0f * 1000.0f / 44100.0f, params.cutoffSmoother->getLength());

    for (int i = 0; i < VoiceTuningList::count; ++i)
        expectDefaultTuning ((*params.voiceTunings)[i]);
}

TEST (TuningTableXml, UntouchedTableWritesAndReadsTheIdentity)
{
    SynthParams params (44100.0f, nullptr);
    auto table = params.writeTuningTableXml();

    ASSERT_EQ (str ("tuningtable"), table->getTagName());
    ASSERT_EQ (128, table->getNumChildElements());
    // Whole pitches are written with one decimal place.
    EXPECT_EQ (str ("0.0"), table->getChildElement (0)->getStringAttribute ("tuning"));
    EXPECT_EQ (str ("127.0"), table->getChildElement (127)->getStringAttribute ("tuning"));

    int n = 0;
    for (auto* entry : table->getChildIterator())
    {
        EXPECT_EQ (str ("entry"), entry->getTagName());
        // Each entry carries only its pitch, and its note number is implied by its position.
        EXPECT_EQ (1, entry->getNumAttributes());
        EXPECT_EQ ((double) n, entry->getDoubleAttribute ("tuning"));
        ++n;
    }

    // A round trip through a program element keeps uneven values exactly.
    params.tuningTable[60] = 60.123456f;
    juce::XmlElement program ("program");
    // readTuningTableXml takes the parent program element and finds the table inside it; release()
    // hands ownership of the table to program.
    program.addChildElement (params.writeTuningTableXml().release());
    SynthParams other (44100.0f, nullptr);
    other.readTuningTableXml (program);
    EXPECT_EQ (60.123456f, other.tuningTable[60]);
}

TEST (TuningTableXml, PartialSurplusMissingAndOddlyCasedInput)
{
    SynthParams params (44100.0f, nullptr);
    for (auto& t : params.tuningTable)
        t = -1.0f;

    // The mixed-case tag still matches, and children are read in order whatever their tag is.
    auto program = parse ("<program><TuningTable>"
                          "<entry tuning='0.5'/><entry tuning='1.5'/><x tuning='2.5'/>"
                          "<entry/><entry tuning='abc'/><entry/>"
                          "</TuningTable></program>");
    params.readTuningTableXml (*program);

    EXPECT_EQ (0.5f, params.tuningTable[0]);
    EXPECT_EQ (1.5f, params.tuningTable[1]);
    EXPECT_EQ (2.5f, params.tuningTable[2]); // tag names are not examined
    EXPECT_EQ (3.0f, params.tuningTable[3]); // missing attribute: the note number
    EXPECT_EQ (0.0f, params.tuningTable[4]); // not a number: 0
    // Entry 5 has no attribute, so it falls back to its note number, 5.
    EXPECT_EQ (5.0f, params.tuningTable[5]);
    EXPECT_EQ (-1.0f, params.tuningTable[6]); // beyond the children: unchanged
    EXPECT_EQ (-1.0f, params.tuningTable[127]);

    juce::String many ("<program><tuningtable>");
    // Only the first 128 children are used, so entry 127 gets 127 + 10 = 137 and the rest are
    // ignored.
    for (int i = 0; i < 200; ++i)
        many << "<entry tuning='" << (i + 10) << "'/>";
    many << "</tuningtable></program>";
    params.readTuningTableXml (*juce::parseXML (many));
    EXPECT_EQ (10.0f, params.tuningTable[0]);
    EXPECT_EQ (137.0f, params.tuningTable[127]);

    // No table at all: nothing changes.
    params.readTuningTableXml (*parse ("<program><voicetunings/></program>"));
    EXPECT_EQ (10.0f, params.tuningTable[0]);
}

TEST (TuningTableXml, PitchesOutsideTheTablesRangeKeepTheEqualTemperedPitch)
{
    struct Case
    {
        const char* tuning;
        float expected;
    };
    // Accepted pitches run from 0 to 160 inclusive. A negative, larger, overflowing or NaN value
    // leaves entry 60 at its constructed identity pitch, 60.
    const Case cases[] = {
        { "0", 0.0f },
        { "160", 160.0f },
        { "61.25", 61.25f },
        { "-0.5", 60.0f },
        { "160.01", 60.0f },
        { "10000", 60.0f },
        { "1e300", 60.0f },
        { "nan", 60.0f },
    };

    for (const auto& c : cases)
    {
        SynthParams params (44100.0f, nullptr);
        juce::String text ("<program><tuningtable>");
        for (int n = 0; n < 128; ++n)
            text << "<entry tuning='" << (n == 60 ? juce::String (c.tuning) : juce::String (n)) << "'/>";
        text << "</tuningtable></program>";

        params.readTuningTableXml (*juce::parseXML (text));
        // Streaming the input text labels any failure with the case that caused it.
        EXPECT_EQ (c.expected, params.tuningTable[60]) << c.tuning;
    }
}

TEST (VoiceTuningXml, WritesRawValuesOnly)
{
    VoiceTuningList list;
    list[2].setCutoff (0.75f);
    // Only the five raw values are written, in a fixed order; offsets and factors are not stored.
    auto element = list.writeXml();

    ASSERT_EQ (str ("voicetunings"), element->getTagName());
    ASSERT_EQ (6, element->getNumChildElements());
    auto* third = element->getChildElement (2);
    EXPECT_EQ (str ("voicetuning"), third->getTagName());
    ASSERT_EQ (5, third->getNumAttributes());
    const char* names[] { "cutoff", "detune", "attack", "decay", "release" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (str (names[i]), third->getAttributeName (i));
    EXPECT_EQ (str ("0.75"), third->getStringAttribute ("cutoff"));
    EXPECT_EQ (str ("0.5"), third->getStringAttribute ("detune"));
}

TEST (VoiceTuningXml, DerivedValuesFollowTheRawValues)
{
    VoiceTuningList list;
    // Attribute order in the element does not matter. Only the first voice tuning is given, so
    // entries 1 to 5 are untouched.
    list.readXml (*parse ("<program><voicetunings>"
                          "<voicetuning cutoff='1' attack='0' release='0.75' decay='x'/>"
                          "</voicetunings></program>"));

    const auto& t = list[0];
    EXPECT_EQ (1.0f, t.cutoff);
    // cutoffOffset is cutoff minus 0.5: 1 gives 0.5, and 0 would give -0.5.
    EXPECT_EQ (0.5f, t.cutoffOffset);
    EXPECT_EQ (0.5f, t.detune); // missing: 0.5
    EXPECT_EQ (0.0f, t.detuneOffset);
    // An attack of 0 gives a factor of 0.5 and the default 0.5 gives 1, yet a release of 0.75
    // gives 1.0625, so the mapping is not linear.
    EXPECT_EQ (0.5f, t.attackFactor);
    EXPECT_EQ (1.0625f, t.releaseFactor);
    EXPECT_EQ (0.0f, t.decay); // not a number: 0
    EXPECT_EQ (0.5f, t.decayFactor);

    VoiceTuning detuned;
    // The setter updates the derived offset at once: 0 minus 0.5 gives -0.5.
    detuned.setDetune (0.0f);
    EXPECT_EQ (-0.5f, detuned.detuneOffset);
}

TEST (VoiceTuningXml, SurplusAndMissingChildren)
{
    VoiceTuningList list;
    // The tag case and child tag names are ignored, and the two children beyond the six entries
    // are dropped.
    juce::String eight ("<program><VoiceTunings>");
    for (int i = 0; i < 8; ++i)
        eight << "<anything cutoff='" << (i / 10.0) << "'/>";
    eight << "</VoiceTunings></program>";
    list.readXml (*juce::parseXML (eight));
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (i / 10.0f, list[i].cutoff) << i;

    VoiceTuningList two;
    for (int i = 0; i < 6; ++i)
        two[i].setAttack (0.9f);
    // A child without an attack attribute resets that entry to 0.5 rather than keeping 0.9.
    // Entries past the last child keep their values.
    two.readXml (*parse ("<program><voicetunings><voicetuning/><voicetuning attack='0.1'/></voicetunings></program>"));
    EXPECT_EQ (0.5f, two[0].attack);
    EXPECT_EQ (0.1f, two[1].attack);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ (0.9f, two[i].attack) << i;

    // An element without children, or none at all, changes nothing.
    two.readXml (*parse ("<program><voicetunings/></program>"));
    two.readXml (*parse ("<program/>"));
    EXPECT_EQ (0.1f, two[1].attack);
}

TEST (MidiOutBuffer, NoteOffAtTheCurrentSamplePosition)
{
    MidiOutBuffer out;
    // Events are stamped with whatever samplePosition holds when they are added.
    out.samplePosition = 17;
    out.addNoteOff (64);

    int events = 0;
    for (const auto metadata : out.events)
    {
        ++events;
        EXPECT_EQ (17, metadata.samplePosition);
        ASSERT_EQ (3, metadata.numBytes);
        // 0x80 is a note-off on the first MIDI channel, sent here with full velocity, 0x7F.
        EXPECT_EQ (0x80, metadata.data[0]);
        EXPECT_EQ (64, metadata.data[1]);
        EXPECT_EQ (0x7F, metadata.data[2]);
    }
    EXPECT_EQ (1, events);
}
