// Loads the built plug-in binaries the way a host does, through JUCE's
// hosting code for VST3, VST 2.4 and LV2, and checks what a host sees.

#include "host/HostedPlugin.h"
#include "support/ExpectedParameters.h"
#include "support/JuceGTest.h"
#include "support/MessageLoop.h"
#include "support/XScreen.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using harlune::test::blockSize;
using harlune::test::Format;
using harlune::test::formatName;
using harlune::test::HostedPlugin;
using harlune::test::parametersByName;
using harlune::test::sampleRate;
using harlune::test::str;

namespace
{

juce::String defaultText (const harlune::test::ExpectedParameter& p)
{
    const juce::String id (p.id);
    if (id == "lfowaveform")
        return "SINE";
    if (id == "maxpoly")
        return "6";
    if (id == "keytranspose")
        return "0";
    if (id == "arpsyncmode")
        return "-";
    if (id == "arpspecialmode")
        return "NORMAL";
    return juce::String (p.defaultValue, 2);
}

/** Runs the instance block by block the way a host's audio callback does. */
struct Player
{
    explicit Player (juce::AudioPluginInstance& p)
        : instance (p),
          audio (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize)
    {
    }

    /** One block with these events; returns what the plug-in sent back. */
    juce::MidiBuffer play (juce::MidiBuffer midi = {})
    {
        audio.clear();
        instance.processBlock (audio, midi);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = audio.getSample (channel, i);
                allFinite = allFinite && std::isfinite (x);
                peak = juce::jmax (peak, std::abs (x));
            }
        }
        return midi;
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> audio;
    float peak = 0.0f;
    bool allFinite = true;
};

juce::MidiBuffer chord (bool on)
{
    juce::MidiBuffer midi;
    for (const int note : { 48, 55, 60, 64 })
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), 0);
    return midi;
}

struct PluginHostTest : ::testing::TestWithParam<Format>
{
    HostedPlugin plugin { GetParam() };
};

} // namespace

TEST_P (PluginHostTest, PublishesTheInstrumentsIdentity)
{
    const auto& d = plugin.description;
    ASSERT_TRUE (d.fileOrIdentifier.isNotEmpty()) << "plug-in not found in its binary";

    EXPECT_EQ (str ("QEL Harlune-V2"), d.name);
    EXPECT_EQ (str ("QEL-Veskworks"), d.manufacturerName);
    EXPECT_TRUE (d.isInstrument);
    if (GetParam() != Format::lv2) // JUCE's LV2 host reports no version
    {
        EXPECT_TRUE (d.version == "3.2.4" || d.version == "3.2.4.0") << d.version;
    }

    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_EQ (2, instance->getTotalNumInputChannels());
    EXPECT_EQ (2, instance->getTotalNumOutputChannels());
}

TEST_P (PluginHostTest, ShowsTheParametersWithTheirDefaultsAndTexts)
{
    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);

    // The instrument's parameters come first, in their order; a wrapper may
    // add its own: the VST3 wrapper a bypass behind them and hidden proxies
    // for MIDI controllers, the LV2 wrapper a bypass port (LV2 hosts list
    // ports in their own order).
    const auto& list = instance->getParameters();
    ASSERT_GE (list.size(), (int) std::size (harlune::test::expectedParameters));
    if (GetParam() != Format::lv2)
    {
        for (int i = 0; i < (int) std::size (harlune::test::expectedParameters); ++i)
            EXPECT_EQ (str (harlune::test::expectedParameters[i].name), list[i]->getName (100)) << i;
    }

    int bypassParameters = 0;
    for (auto* parameter : list)
        bypassParameters += parameter->getName (100).containsIgnoreCase ("bypass") ? 1 : 0;
    EXPECT_EQ (GetParam() == Format::vst2 ? 0 : 1, bypassParameters);

    const auto byName = parametersByName (*instance);

    for (const auto& expected : harlune::test::expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        const auto found = byName.find (expected.name);
        ASSERT_NE (byName.end(), found);
        auto* parameter = found->second;

        if (GetParam() != Format::vst2) // VST 2.4 has no parameter defaults
        {
            EXPECT_NEAR (expected.defaultValue / expected.end, parameter->getDefaultValue(), 1e-6f);
        }
        EXPECT_NEAR (expected.defaultValue / expected.end, parameter->getValue(), 1e-6f);
        if (GetParam() != Format::lv2) // LV2 carries no value texts; hosts print the number
        {
            EXPECT_EQ (defaultText (expected), parameter->getCurrentValueAsText());
        }
    }
}

TEST_P (PluginHostTest, PlaysAChord)
{
    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);
    Player player (*instance);

    player.play (chord (true));
    for (int block = 1; block < (int) (0.5 * sampleRate) / blockSize; ++block)
        player.play();

    EXPECT_TRUE (player.allFinite);
    EXPECT_GT (player.peak, 0.01f);
    EXPECT_LT (player.peak, 4.0f);
}

TEST_P (PluginHostTest, TheArpeggiatorsNotesReachTheHostInPairs)
{
    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);
    auto byName = parametersByName (*instance);
    byName["arp rate"]->setValueNotifyingHost (1.0f); // 25 steps a second
    byName["arp enabled"]->setValueNotifyingHost (1.0f);

    Player player (*instance);
    player.play(); // the wrapper hands the parameter changes over

    std::map<int, int> sounding; // note -> note-ons not yet ended
    int noteOns = 0;
    const auto collect = [&] (const juce::MidiBuffer& out)
    {
        for (const auto metadata : out)
        {
            const auto m = metadata.getMessage();
            if (m.isNoteOn())
            {
                ++noteOns;
                ++sounding[m.getNoteNumber()];
            }
            else if (m.isNoteOff())
            {
                EXPECT_GT (sounding[m.getNoteNumber()], 0) << "note-off without note-on: " << m.getNoteNumber();
                --sounding[m.getNoteNumber()];
            }
        }
    };

    collect (player.play (chord (true)));
    for (int block = 1; block < (int) sampleRate / blockSize; ++block)
        collect (player.play());

    // About 25 steps in that second, each a note-on (and the note-off of the
    // step before).
    EXPECT_GE (noteOns, 20);

    // Releasing the keys ends the last step's note.
    collect (player.play (chord (false)));
    for (int block = 0; block < 8; ++block)
        collect (player.play());

    for (const auto& [note, count] : sounding)
        EXPECT_EQ (0, count) << "note " << note << " left hanging";
    EXPECT_TRUE (player.allFinite);
}

TEST_P (PluginHostTest, ClockSyncFollowsTheHostsMidiClockWhereTheFormatCarriesIt)
{
    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);
    auto byName = parametersByName (*instance);

    // Arp rate 1/3 is 1/16: a step every 6 clocks.
    for (const auto& [name, value] : { std::pair { "arp enabled", 1.0f }, { "arp sync enabled", 1.0f }, { "arp rate", 1.0f / 3.0f }, { "clock sync", 1.0f } })
        byName[name]->setValueNotifyingHost (value);

    Player player (*instance);
    player.play(); // the wrapper hands the parameter changes over

    // 125 BPM: 50 clocks a second, about one every 960 samples (a few
    // samples off that grid, so that only steps on the clocks' own samples
    // pass); a start before the first.
    constexpr int clockSpacing = 960;
    constexpr int numClocks = 48;
    std::vector<int> clockAt;
    for (int k = 1; k <= numClocks; ++k)
        clockAt.push_back (k * clockSpacing + k % 7);

    const int numBlocks = (clockAt.back() + blockSize) / blockSize + 1;
    std::vector<int> noteOnAt;
    auto nextClock = clockAt.begin();

    for (int block = 0; block < numBlocks; ++block)
    {
        const int start = block * blockSize;
        juce::MidiBuffer in = block == 0 ? chord (true) : juce::MidiBuffer();
        if (block == 0)
            in.addEvent (juce::MidiMessage::midiStart(), 1);

        for (; nextClock != clockAt.end() && *nextClock < start + blockSize; ++nextClock)
            in.addEvent (juce::MidiMessage::midiClock(), *nextClock - start);

        for (const auto metadata : player.play (in))
            if (metadata.getMessage().isNoteOn())
                noteOnAt.push_back (start + metadata.samplePosition);
    }

    // VST3 has no event for MIDI clock: no host can hand it over, and the
    // arpeggiator waits for steps that never come. Host sync is the way there.
    std::vector<int> expected;
    if (GetParam() != Format::vst3)
        for (int k = 6; k <= numClocks; k += 6)
            expected.push_back (clockAt[(size_t) k - 1]);

    EXPECT_EQ (expected, noteOnAt);
    EXPECT_TRUE (player.allFinite);
}

TEST_P (PluginHostTest, StateChunkRoundTrips)
{
    auto first = plugin.create();
    ASSERT_NE (nullptr, first);

    auto firstByName = parametersByName (*first);
    firstByName["filter cutoff"]->setValueNotifyingHost (0.25f);
    firstByName["attack"]->setValueNotifyingHost (0.75f);
    firstByName["max voices"]->setValueNotifyingHost (2.0f / 11.0f);

    // Some wrappers pass parameter changes on during processing.
    Player (*first).play();

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = plugin.create();
    ASSERT_NE (nullptr, second);
    second->setStateInformation (state.getData(), (int) state.getSize());
    Player (*second).play();

    auto secondByName = parametersByName (*second);
    EXPECT_NEAR (0.25f, secondByName["filter cutoff"]->getValue(), 1e-6f);
    EXPECT_NEAR (0.75f, secondByName["attack"]->getValue(), 1e-6f);
    EXPECT_NEAR (2.0f / 11.0f, secondByName["max voices"]->getValue(), 1e-6f);
    EXPECT_NEAR (1.0f, secondByName["dco saw enabled"]->getValue(), 1e-6f); // untouched, still its default
}

TEST_P (PluginHostTest, TheHostSeesTheSyncSourcesSwitchEachOtherOff)
{
    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);

    auto byName = parametersByName (*instance);
    auto* trigger = byName["trigger arp by midi channel 16"];
    auto* clock = byName["clock sync"];
    auto* hostSync = byName["host sync"];
    ASSERT_TRUE (trigger != nullptr && clock != nullptr && hostSync != nullptr);

    // The host plays on and runs its message thread; the plug-in switches
    // the other sources off on its own message thread a little later. It
    // plays at least 300 ms, and on until what should have followed the
    // edit has (a loaded machine may take far longer than that).
    Player player (*instance);
    const auto settle = [&] (const std::function<bool()>& followed)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < 300
               || (! followed() && juce::Time::getMillisecondCounter() - start < 30000))
        {
            player.play();
            harlune::test::dispatchPendingMessages();
            juce::Thread::sleep (2);
        }
    };

    // A user's edit as a host applies it: a gesture, then the next blocks.
    const auto edit = [&] (juce::AudioProcessorParameter* parameter, float value, const std::function<bool()>& followed)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
        settle (followed);
    };
    const auto isOff = [] (juce::AudioProcessorParameter* parameter)
    {
        return [parameter]
        { return parameter->getValue() == 0.0f; };
    };

    edit (trigger, 0.9f, []
          { return true; });
    edit (clock, 0.8f, isOff (trigger));
    EXPECT_EQ (0.0f, trigger->getValue());
    EXPECT_NEAR (0.8f, clock->getValue(), 1e-6f);
    EXPECT_EQ (0.0f, hostSync->getValue());

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    edit (hostSync, 0.7f, isOff (clock));
    EXPECT_EQ (0.0f, clock->getValue());
    EXPECT_NEAR (0.7f, hostSync->getValue(), 1e-6f);

    instance->setStateInformation (state.getData(), (int) state.getSize());
    settle (isOff (hostSync));
    EXPECT_EQ (0.0f, trigger->getValue());
    EXPECT_NEAR (0.8f, clock->getValue(), 1e-6f);
    EXPECT_EQ (0.0f, hostSync->getValue());
}

// Before any copy of JUCE in this process opens the display.
const bool xErrorsIgnored = (harlune::test::ignoreXErrors(), true);

/** Runs the message loop for a while: the plug-in's window paints, its
    timers run and parameter changes reach its controls. */
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        harlune::test::dispatchPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

/** The red channel of a screen pixel, in panel coordinates of the editor. */
int redAt (const harlune::test::ScreenCapture& screen, int x, int y)
{
    return (int) ((screen.at (x, y) >> 16) & 0xff);
}

/** Captures the area until it shows what the test waits for (the plug-in
    paints on its own schedule), for at most five seconds. */
template <typename Condition>
harlune::test::ScreenCapture waitForScreen (juce::Rectangle<int> area, Condition shows)
{
    harlune::test::ScreenCapture screen;
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        runMessageLoopFor (100);
        screen = harlune::test::captureScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight());
        if (screen.isValid() && shows (screen))
            break;
    }
    return screen;
}

TEST_P (PluginHostTest, ShowsItsEditorWhichFollowsTheHost)
{
    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);
    ASSERT_TRUE (instance->hasEditor());
    auto* volume = parametersByName (*instance)["master volume"];
    ASSERT_NE (nullptr, volume);
    volume->setValueNotifyingHost (1.0f);
    Player player (*instance);
    player.play();

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (nullptr, editor);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoopFor (500);

    // A fresh user (no settings file) sees the panel at zoom 1.
    EXPECT_EQ (796, editor->getWidth());
    EXPECT_EQ (553, editor->getHeight());

    // The panel, not a generic editor: the DCO frame's bar and side line, the
    // MASTER bar, and a header band row that is background through the
    // letters (beside the controls at the top centre). The volume fader's
    // cap shows its bright centre line on row 268 at value 1, on row 350 at
    // value 0.
    const auto showsPanelWithCapAt = [] (int capRow, int otherRow)
    {
        return [=] (const harlune::test::ScreenCapture& s)
        {
            for (int x = 0; x < 796; ++x)
                if ((x < 205 || x >= 553) && s.at (x, 35) != 0xff1c1c1eu)
                    return false;
            return s.at (30, 45) == 0xff631f1fu && s.at (16, 100) == 0xffaaaaaau && s.at (30, 212) == 0xffafaf9bu
                   && redAt (s, 50, capRow) > 0xa0 && redAt (s, 50, otherRow) < 0x60;
        };
    };

    const auto describe = [] (const harlune::test::ScreenCapture& s)
    {
        return juce::String::toHexString ((int) s.at (30, 45)) + " " + juce::String::toHexString ((int) s.at (16, 100)) + " "
               + juce::String::toHexString ((int) s.at (30, 212)) + " " + juce::String::toHexString ((int) s.at (0, 35))
               + " cap rows " + juce::String (redAt (s, 50, 268)) + " " + juce::String (redAt (s, 50, 350));
    };

    auto screen = waitForScreen (editor->getScreenBounds(), showsPanelWithCapAt (268, 350));
    ASSERT_TRUE (screen.isValid());
    EXPECT_TRUE (showsPanelWithCapAt (268, 350) (screen)) << describe (screen);

    // The host moves the parameter; the fader follows.
    volume->setValueNotifyingHost (0.0f);
    player.play();
    screen = waitForScreen (editor->getScreenBounds(), showsPanelWithCapAt (350, 268));
    EXPECT_TRUE (showsPanelWithCapAt (350, 268) (screen)) << describe (screen);

    editor.reset();
    runMessageLoopFor (200);
    EXPECT_EQ (nullptr, instance->getActiveEditor());
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHostTest,
                          ::testing::Values (Format::vst3, Format::vst2, Format::lv2), formatName);
