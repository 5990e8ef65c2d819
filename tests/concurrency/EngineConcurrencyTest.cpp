// The engine under three threads at once, as a host drives it: the audio
// thread renders with notes, tempo and host-position changes under the
// callback lock; an editor thread changes parameters (including the ones that
// rebuild voice and arpeggiator lists, rates and rate texts, and the sync
// switches that switch each other off); a third thread copies the rate texts
// under the lock. Built with HARLUNE_SANITIZE=thread (as CI does) it must
// give no report; in a plain build it shows that no thread waits forever and
// no parameter change is lost.

#include "harness/EngineRig.h"
#include "support/EngineSnapshot.h"
#include "support/JuceGTest.h"

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace harlune;
using harlune::test::EngineRig;

namespace
{
using Change = std::pair<juce::String, float>;

/** The editor's side: a long cycle of changes, weighted toward the ones
        with side effects beyond a plain store. */
std::vector<Change> editorChanges()
{
    std::vector<Change> changes;
    const auto add = [&changes] (const juce::String& id, std::initializer_list<float> values)
    {
        for (const float v : values)
            changes.emplace_back (id, v);
    };

    add (ParameterIds::arpenabled, { 1.0f });
    add (ParameterIds::arprange, { 0.5f, 1.0f });
    add (ParameterIds::arpmode, { 1.0f, 0.5f });
    add (ParameterIds::voicehold, { 1.0f });
    add (ParameterIds::arpspecialmode, { 2.0f, 3.0f, 0.0f });
    add (ParameterIds::maxpoly, { 3.0f, 11.0f });
    add (ParameterIds::portamentomode, { 0.5f });
    add (ParameterIds::portamentopoly, { 1.0f, 0.0f });
    add (ParameterIds::lforate, { 0.1f, 0.9f });
    add (ParameterIds::lfotriggermode, { 0.5f, 0.0f });
    add (ParameterIds::arprate, { 0.3f, 0.7f });
    add (ParameterIds::arpsyncenabled, { 1.0f });
    add (ParameterIds::arpsyncmode, { 1.0f, 2.0f });
    add (ParameterIds::midiclocksync, { 1.0f });
    add (ParameterIds::miditriggerarp16sync, { 1.0f });
    add (ParameterIds::hostsync, { 1.0f });
    add (ParameterIds::panic, { 1.0f, 0.0f });
    add (ParameterIds::voicehold, { 0.0f });
    add (ParameterIds::arpenabled, { 0.0f });
    add (ParameterIds::chorus1enable, { 1.0f, 0.0f });
    add (ParameterIds::filtercutoff, { 0.2f, 0.8f });
    add (ParameterIds::volume, { 0.3f, 0.5f });
    add (ParameterIds::portamentomode, { 0.0f });
    add (ParameterIds::arpsyncenabled, { 0.0f });
    add (ParameterIds::arpsyncmode, { 0.0f });
    add (ParameterIds::maxpoly, { 7.0f });
    return changes;
}
}

TEST (EngineConcurrency, RenderingWhileAnotherThreadChangesParametersAndAThirdReadsTheTexts)
{
    EngineRig rig (48000.0f);
    rig.set (ParameterIds::chorus2enable, 1.0f);
    rig.set (ParameterIds::filterresonance, 0.7f);

    std::atomic<bool> audioDone { false };
    std::atomic<long> changesMade { 0 }, textsRead { 0 };
    const auto changes = editorChanges();

    std::thread editor ([&]
                        {
        for (size_t i = 0; ! audioDone.load(); i = (i + 1) % changes.size())
        {
            rig.set (changes[i].first, changes[i].second);
            rig.engine.switchOffOtherSyncSources();   // as the processor does on its message thread
            ++changesMade;
        } });

    std::thread display ([&]
                         {
        while (! audioDone.load())
        {
            juce::String lfoText, arpText;
            {
                const juce::ScopedLock sl (rig.lock);
                lfoText = rig.engine.getLfoRateText();
                arpText = rig.engine.getArpRateText();
            }
            EXPECT_TRUE (lfoText.isNotEmpty());
            EXPECT_TRUE (arpText.isNotEmpty());
            (void) rig.engine.getLastChangedParameterId();
            ++textsRead;
            std::this_thread::yield();
        } });

    // Ten seconds of audio in blocks of 256, with chords, the pedal,
    // tempo and host-position changes and a sample-rate change now and then.
    constexpr int blockSize = 256;
    constexpr int numBlocks = 10 * 48000 / blockSize;
    double ppq = 0.0;

    for (int block = 0; block < numBlocks; ++block)
    {
        {
            const juce::ScopedLock sl (rig.lock);
            auto& engine = rig.engine;

            if (block % 200 == 100)
                engine.setSampleRate (block % 400 == 100 ? 44100.0f : 48000.0f);

            const double bpm = 90.0 + (block / 16 % 5) * 10.0;
            if (engine.getParams().hostSync)
                engine.setHostPosition (test::hostPlaying (ppq, bpm));
            else if ((float) bpm != engine.getParams().bpm)
            {
                engine.getParams().bpm = (float) bpm;
                engine.setArpRate (engine.getParams().arpRate);
                engine.getLfo().updateRate();
            }
            ppq += bpm / 60.0 * blockSize / 48000.0;

            const int base = 40 + (block / 8 % 4) * 5;
            if (block % 8 == 0)
                for (int n = 0; n < 6; ++n)
                    engine.noteOn (base + 4 * n, 0.8f);
            if (block % 8 == 5)
                for (int n = 0; n < 6; ++n)
                    engine.noteOff (base + 4 * n);
            if (block % 32 == 16)
                engine.getVoiceManager().setSustainPedal (true);
            if (block % 32 == 24)
                engine.getVoiceManager().setSustainPedal (false);
        }

        rig.renderBlock (blockSize);
    }

    audioDone = true;
    editor.join();
    display.join();

    EXPECT_GT (changesMade.load(), 0);
    EXPECT_GT (textsRead.load(), 0);

    // Nothing was lost: once the last handed-over changes are applied, the
    // engine holds what a new engine maps from the same parameter values.
    {
        const juce::ScopedLock sl (rig.lock);
        rig.engine.setSampleRate (48000.0f);
        rig.engine.getParams().bpm = 120.0f;
        rig.engine.setArpRate (rig.engine.getParams().arpRate);
        rig.engine.getLfo().updateRate();
    }
    rig.renderBlock (1);

    MidiOutBuffer midiOut;
    juce::CriticalSection lock;
    SynthEngine fresh { 48000.0f, &midiOut, &rig.store, lock };

    const auto expected = test::snapshot (fresh);
    const auto actual = test::snapshot (rig.engine);
    ASSERT_EQ (expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (expected[i].second, actual[i].second) << expected[i].first;
}
