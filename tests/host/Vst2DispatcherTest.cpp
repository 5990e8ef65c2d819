// What a VST 2.4 host asks of the plug-in through its dispatcher, into
// memory the host declares itself: the plug-in writes nothing past what it
// is given, answers for values that are no number, answers the opcodes and
// flags of the binary interface by their numbers, and plays on the one
// stereo bus each way it has.

#include "host/HostedPlugin.h"
#include "support/ExpectedParameters.h"
#include "support/JuceGTest.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using harlune::test::Format;
using harlune::test::str;

namespace
{
// What a host sends and reads are the binary interface's numbers, whatever
// names a header gives them.
namespace opcode
{
    constexpr int processEvents = 25;
    constexpr int setSpeakerArrangement = 42;
    constexpr int setBypass = 44;
    constexpr int getNumMidiInputChannels = 78;
    constexpr int getNumMidiOutputChannels = 79;
}

namespace pinFlag
{
    constexpr int isActive = 1;
    constexpr int isStereo = 2;
    constexpr int useSpeaker = 4;
}

namespace arrangement
{
    constexpr int userDefined = -2;
    constexpr int empty = -1;
    constexpr int mono = 0;
    constexpr int stereo = 1;
}

/** How many pins a host may ask about: as many as the framework would
    announce for a processor that took any layout. */
constexpr int pinsAskedFor = 64;

struct Vst2Dispatcher : ::testing::Test
{
    void SetUp() override
    {
        instance = plugin.create();
        ASSERT_NE (nullptr, instance);
        effect = harlune::test::interfacesOf (*instance).effect;
        ASSERT_NE (nullptr, effect);
    }

    VstIntPtr dispatch (int opcode, int index, void* ptr, VstIntPtr value = 0)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, 0.0f);
    }

    /** Note-ons (or note-offs) of a chord at the start of the next block. */
    void sendChord (bool on)
    {
        std::vector<VstMidiEvent> notes;
        for (const unsigned char note : { 48, 55, 60, 64 })
        {
            VstMidiEvent event {};
            event.type = kVstMidiType;
            event.byteSize = sizeof (VstMidiEvent);
            event.midiData[0] = on ? 0x90 : 0x80;
            event.midiData[1] = note;
            event.midiData[2] = on ? 100 : 0;
            notes.push_back (event);
        }

        // VstEvents as a host lays it out, with room for the chord.
        struct
        {
            int numEvents;
            VstIntPtr reserved;
            VstEvent* events[4];
        } list { (int) notes.size(), 0, {} };
        for (size_t i = 0; i < notes.size(); ++i)
            list.events[i] = reinterpret_cast<VstEvent*> (&notes[i]);

        dispatch (opcode::processEvents, 0, &list);
    }

    /** The peak of each output over a tenth of a second, rendered with
        silence at every input. */
    std::vector<float> renderPeaks()
    {
        std::vector<std::vector<float>> ins ((size_t) effect->numInputs, std::vector<float> (harlune::test::blockSize));
        std::vector<std::vector<float>> outs ((size_t) effect->numOutputs, std::vector<float> (harlune::test::blockSize));
        std::vector<float*> inPointers, outPointers;
        for (auto& channel : ins)
            inPointers.push_back (channel.data());
        for (auto& channel : outs)
            outPointers.push_back (channel.data());

        std::vector<float> peaks (outs.size());
        for (int block = 0; block < (int) (0.1 * harlune::test::sampleRate) / harlune::test::blockSize; ++block)
        {
            for (auto& channel : ins)
                std::fill (channel.begin(), channel.end(), 0.0f);
            effect->processReplacing (effect, inPointers.data(), outPointers.data(), harlune::test::blockSize);
            for (size_t channel = 0; channel < outs.size(); ++channel)
                for (const auto x : outs[channel])
                    peaks[channel] = std::isfinite (x) ? juce::jmax (peaks[channel], std::abs (x)) : INFINITY;
        }
        return peaks;
    }

    harlune::test::HostedPlugin plugin { Format::vst2 };
    std::unique_ptr<juce::AudioPluginInstance> instance;
    AEffect* effect = nullptr;
};

constexpr unsigned char guardByte = 0xa5;

/** A pin's properties as a host that declares the struct as the interface
    does (label[64], flags, arrangementType, shortLabel[8], nothing after),
    with guard bytes behind it. */
struct GuardedPinProperties
{
    VstPinProperties pin;
    std::array<unsigned char, 64> guard;

    GuardedPinProperties() { std::memset (this, guardByte, sizeof (*this)); }

    bool guardIntact() const
    {
        for (const auto byte : guard)
            if (byte != guardByte)
                return false;
        return true;
    }
};

static_assert (sizeof (VstPinProperties) == 64 + 4 + 4 + 8, "the interface's pin properties: no reserved bytes behind shortLabel");
static_assert (offsetof (GuardedPinProperties, guard) == sizeof (VstPinProperties), "the guard follows the struct directly");
} // namespace

TEST_F (Vst2Dispatcher, PinPropertiesStayWithinTheirFields)
{
    // A host may ask past the pins announced; the two of the stereo bus
    // answer.
    struct Pins
    {
        int opcode;
        const char* busName;
    };
    for (const auto& pins : { Pins { effGetInputProperties, "Input" }, Pins { effGetOutputProperties, "Output" } })
    {
        for (int index = 0; index < pinsAskedFor; ++index)
        {
            SCOPED_TRACE (std::string (pins.busName) + " " + std::to_string (index));
            GuardedPinProperties properties;
            const auto answered = dispatch (pins.opcode, index, &properties.pin);
            EXPECT_TRUE (properties.guardIntact());
            EXPECT_EQ (index < 2 ? 1 : 0, answered);
            if (answered == 0)
                continue;

            // Each label is whole within its field, the 0 included.
            const auto full = juce::String (pins.busName) + (index == 0 ? " L" : " R");
            EXPECT_EQ (full, juce::String (properties.pin.label));
            const auto shortLength = strnlen (properties.pin.shortLabel, sizeof (properties.pin.shortLabel));
            ASSERT_LT (shortLength, sizeof (properties.pin.shortLabel));
            EXPECT_EQ (full.substring (0, (int) sizeof (properties.pin.shortLabel) - 1), juce::String (properties.pin.shortLabel));

            // Both pins are active and placed by their speakers; the left
            // one opens the stereo pair.
            EXPECT_EQ (pinFlag::isActive | pinFlag::useSpeaker | (index == 0 ? pinFlag::isStereo : 0), properties.pin.flags);
            EXPECT_EQ (arrangement::stereo, properties.pin.arrangementType);
        }
    }
}

TEST_F (Vst2Dispatcher, SixteenMidiChannelsEachWay)
{
    EXPECT_EQ (16, dispatch (opcode::getNumMidiInputChannels, 0, nullptr));
    EXPECT_EQ (16, dispatch (opcode::getNumMidiOutputChannels, 0, nullptr));
}

TEST_F (Vst2Dispatcher, BypassSilencesTheInstrumentAndLiftingItBringsItBack)
{
    // A host that leaves bypass to a plug-in that says it can do it.
    char bypass[] = "bypass";
    ASSERT_EQ (1, dispatch (effCanDo, 0, bypass));

    const auto stereoPeaks = [this]
    {
        const auto peaks = renderPeaks();
        return std::array<float, 2> { peaks.at (0), peaks.at (1) };
    };

    sendChord (true);
    for (const auto peak : stereoPeaks())
        EXPECT_GT (peak, 0.01f);

    EXPECT_EQ (1, dispatch (opcode::setBypass, 0, nullptr, 1));
    for (const auto peak : stereoPeaks())
        EXPECT_EQ (0.0f, peak);

    // The chord is still held.
    EXPECT_EQ (1, dispatch (opcode::setBypass, 0, nullptr, 0));
    for (const auto peak : stereoPeaks())
        EXPECT_GT (peak, 0.01f);
}

TEST_F (Vst2Dispatcher, OneStereoBusEachWayAndNoLayoutItCannotPlay)
{
    EXPECT_EQ (2, effect->numInputs);
    EXPECT_EQ (2, effect->numOutputs);

    /** A speaker arrangement as a host declares it, for up to eight
        channels. */
    struct Arrangement
    {
        Arrangement (int type, int channels)
        {
            std::memset (&value, 0, sizeof (value));
            value.type = type;
            value.numChannels = channels;
            for (int i = 0; i < channels; ++i)
                value.speakers[i].type = channels == 2 ? i + 1 : 0; // L and R of a pair, else M
        }

        VstSpeakerArrangement value;
    };

    struct Case
    {
        const char* what;
        Arrangement in, out;
        VstIntPtr accepted;
    };
    const Case cases[] {
        { "mono output", { arrangement::stereo, 2 }, { arrangement::mono, 1 }, 0 },
        { "eight outputs", { arrangement::stereo, 2 }, { arrangement::userDefined, 8 }, 0 },
        { "mono input", { arrangement::mono, 1 }, { arrangement::stereo, 2 }, 0 },
        { "stereo each way", { arrangement::stereo, 2 }, { arrangement::stereo, 2 }, 1 },
        // The instrument never reads its input, so a host may leave it out.
        { "no input", { arrangement::empty, 0 }, { arrangement::stereo, 2 }, 1 },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.accepted, dispatch (opcode::setSpeakerArrangement, 0, &c.out.value, (VstIntPtr) &c.in.value));

        // Whatever was asked, a chord sounds on both outputs.
        sendChord (true);
        const auto peaks = renderPeaks();
        ASSERT_EQ (2u, peaks.size());
        for (const auto peak : peaks)
        {
            EXPECT_GT (peak, 0.01f);
            EXPECT_LT (peak, 4.0f);
        }
        sendChord (false);
    }
}

TEST_F (Vst2Dispatcher, AValueThatIsNoNumberShowsTheStartOfAChoice)
{
    // A host may set a parameter to NaN and then ask for its text; the
    // framework hands the NaN on through every clamp of its range. A choice
    // then names its first entry; the sanitizer build catches any conversion
    // of the NaN to a whole number on the way.
    const std::map<std::string, const char*> choices {
        { "lfowaveform", "SINE" },
        { "maxpoly", "1" },
        { "keytranspose", "-12" },
        { "arpsyncmode", "-" },
        { "arpspecialmode", "NORMAL" },
    };

    const auto& parameters = harlune::test::expectedParameters;
    for (int index = 0; index < (int) std::size (parameters); ++index)
    {
        const std::string id = parameters[(size_t) index].id;
        SCOPED_TRACE (id);
        effect->setParameter (effect, index, std::numeric_limits<float>::quiet_NaN());

        char text[64] = {};
        dispatch (effGetParamDisplay, index, text);
        if (const auto choice = choices.find (id); choice != choices.end())
        {
            EXPECT_EQ (str (choice->second), juce::String (text));
        }
    }

    // The instance still renders.
    juce::AudioBuffer<float> audio (2, harlune::test::blockSize);
    juce::MidiBuffer midi;
    instance->processBlock (audio, midi);
}
