// What a VST 2.4 host asks of the plug-in through its dispatcher, into
// memory the host declares itself: the plug-in writes nothing past what it
// is given, and answers for values that are no number.

#include "host/HostedPlugin.h"
#include "support/ExpectedParameters.h"
#include "support/JuceGTest.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <string>

using harlune::test::Format;
using harlune::test::str;

namespace
{
struct Vst2Dispatcher : ::testing::Test
{
    void SetUp() override
    {
        instance = plugin.create();
        ASSERT_NE (nullptr, instance);
        effect = harlune::test::interfacesOf (*instance).effect;
        ASSERT_NE (nullptr, effect);
    }

    VstIntPtr dispatch (int opcode, int index, void* ptr)
    {
        return effect->dispatcher (effect, opcode, index, 0, ptr, 0.0f);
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
    // The wrapper announces as many pins as the processor could take (64
    // each way); the two of the stereo bus answer.
    struct Pins
    {
        int opcode;
        const char* busName;
        int count;
    };
    for (const auto& pins : { Pins { effGetInputProperties, "Input", effect->numInputs },
                              Pins { effGetOutputProperties, "Output", effect->numOutputs } })
    {
        for (int index = 0; index < pins.count; ++index)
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
        }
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
