// The audio thread's work on the engine must never touch the heap: every
// scenario below runs once to warm up and then again with the calling
// thread's heap calls counted.

#include "AllocationCounter.h"

#include "harness/EngineRig.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace harlune;
using harlune::test::EngineRig;
using harlune::test::ScopedAllocationCount;

namespace
{
using Change = std::pair<juce::String, float>;

/** Every parameter once, with the ones that rebuild lists, rates and
        voice counts twice, so that their side effects really run. */
std::vector<Change> parameterSweep (bool second)
{
    const float a = second ? 0.2f : 0.8f;
    const float b = second ? 0.9f : 0.1f;

    std::vector<Change> changes;
    for (const auto& parameter : test::expectedParameters)
    {
        const juce::String id = parameter.id;
        if (id == "maxpoly")
            changes.emplace_back (id, second ? 11.0f : 3.0f);
        else if (id == "keytranspose")
            changes.emplace_back (id, second ? 14.0f : 10.0f);
        else if (id == "lfowaveform")
            changes.emplace_back (id, second ? 4.0f : 2.0f);
        else if (id == "arpsyncmode")
            changes.emplace_back (id, second ? 2.0f : 1.0f);
        else if (id == "arpspecialmode")
            changes.emplace_back (id, second ? 2.0f : 3.0f);
        else if (id == "midilearn" || id == "volume")
            continue;
        else
            changes.emplace_back (id, a);
    }

    for (const char* id : { "arpenabled", "panic", "arprange", "arpmode", "portamentomode", "portamentopoly",
                            "lforate", "lfotriggermode", "arprate", "arpsyncenabled", "voicehold",
                            "midiclocksync", "hostsync", "miditriggerarp16sync", "chorus1enable" })
        changes.emplace_back (id, b);

    // End playing: arpeggiator off, normal voices, choruses on.
    for (const auto& c : { Change { "arpenabled", 0.0f }, Change { "portamentomode", 0.0f },
                           Change { "chorus1enable", 1.0f }, Change { "chorus2enable", 1.0f },
                           Change { "maxpoly", 11.0f } })
        changes.push_back (c);

    return changes;
}

/** A second thread that changes parameters on request, standing in for
        the editor: while the audio thread holds the lock, its changes wait
        for the audio thread to apply them. */
class ParameterThread
{
public:
    explicit ParameterThread (EngineRig& r) : rig (r),
                                              thread ([this]
                                                      { run(); }) {}

    ~ParameterThread()
    {
        quit = true;
        thread.join();
    }

    /** Makes the changes on the other thread and waits until they are made. */
    void apply (const std::vector<Change>& changes)
    {
        pending = &changes;
        requested.store (true, std::memory_order_release);
        while (requested.load (std::memory_order_acquire))
            std::this_thread::yield();
    }

private:
    void run()
    {
        while (! quit)
        {
            if (! requested.load (std::memory_order_acquire))
            {
                std::this_thread::yield();
                continue;
            }

            for (const auto& [id, value] : *pending)
                rig.set (id, value);

            requested.store (false, std::memory_order_release);
        }
    }

    EngineRig& rig;
    const std::vector<Change>* pending = nullptr;
    std::atomic<bool> requested { false };
    std::atomic<bool> quit { false };
    std::thread thread;
};

struct RealtimeFixture : public ::testing::Test
{
    static constexpr int blockSize = 512;

    RealtimeFixture()
    {
        for (const auto& c : { Change { "maxpoly", 11.0f }, Change { "chorus1enable", 1.0f },
                               Change { "chorus2enable", 1.0f }, Change { "vcamode", 1.0f },
                               Change { "filterresonance", 0.8f }, Change { "dcolfovalue", 0.3f },
                               Change { "filtermodulationvalue", 0.4f }, Change { "lfodelaytime", 0.2f },
                               Change { "dcopulseenabled", 1.0f }, Change { "dconoisevolume", 0.2f },
                               Change { "arprate", 1.0f }, Change { "arprange", 1.0f } })
            rig.set (c.first, c.second);
    }

    void render (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            rig.renderBlock (blockSize, left.data(), right.data());
            midiNoteOns += rig.countMidiNoteOns();
        }
    }

    void chord (int base, bool on)
    {
        for (int n = 0; n < 12; ++n)
        {
            if (on)
                rig.noteOn (base + 3 * n, 0.5f + 0.04f * (float) n);
            else
                rig.noteOff (base + 3 * n);
        }
    }

    /** Runs the scenario twice, the second time counted; returns the
            heap calls of the counted run. */
    template <typename Scenario>
    long heapCallsOf (Scenario&& scenario)
    {
        scenario();
        const ScopedAllocationCount counted;
        scenario();
        return counted.calls();
    }

    EngineRig rig;
    int midiNoteOns = 0;
    std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
};
}

TEST_F (RealtimeFixture, TheCounterSeesAllocations)
{
    const ScopedAllocationCount counted;
    int* volatile p = new int (1); // volatile: the pair must not be optimised away
    delete p;
    EXPECT_EQ (2, counted.calls());

    if (ScopedAllocationCount::countsMalloc())
    {
        juce::MidiBuffer buffer;
        buffer.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        EXPECT_GT (counted.calls(), 2);
    }
}

TEST_F (RealtimeFixture, NotesOnAllVoicesWithChorusAndLfo)
{
    const auto calls = heapCallsOf ([this]
                                    {
        chord (36, true);
        render (40);
        chord (36, false);
        rig.engine.getVoiceManager().setSustainPedal (true);
        chord (40, true);
        render (5);
        chord (40, false);
        render (5);
        rig.engine.getVoiceManager().setSustainPedal (false);
        render (40); });

    EXPECT_EQ (0, calls);
}

TEST_F (RealtimeFixture, ArpeggiatorWritingMidiOut)
{
    rig.set ("arpenabled", 1.0f);

    const auto calls = heapCallsOf ([this]
                                    {
        chord (48, true);
        render (100);
        chord (48, false);
        render (10); });

    EXPECT_EQ (0, calls);
    EXPECT_GT (midiNoteOns, 50); // 25 steps a second, twice over 1.07 s
}

TEST_F (RealtimeFixture, ParameterChangesOnTheAudioThread)
{
    // Host automation: the change arrives through the parameter tree on the
    // audio thread inside its callback, which already holds the lock, and is
    // applied at once.
    const auto first = parameterSweep (false);
    const auto second = parameterSweep (true);

    const auto calls = heapCallsOf ([&]
                                    {
        chord (36, true);
        for (const auto* sweep : { &first, &second })
        {
            const juce::ScopedLock sl (rig.lock);
            for (const auto& [id, value] : *sweep)
            {
                rig.set (id, value);
                rig.renderBlock (16, left.data(), right.data());
            }
        }
        chord (36, false);
        render (4); });

    EXPECT_EQ (0, calls);
}

TEST_F (RealtimeFixture, ParameterChangesHandedOverFromAnotherThread)
{
    ParameterThread editor (rig);
    const auto first = parameterSweep (false);
    const auto second = parameterSweep (true);

    int waited = 0, arrived = 0;
    const auto& subVolume = rig.engine.getParams().subVolume;

    const auto calls = heapCallsOf ([&]
                                    {
        chord (36, true);
        for (const auto* sweep : { &first, &second })
        {
            const juce::ScopedLock sl (rig.lock);   // the audio thread is inside its callback
            editor.apply (*sweep);                  // so every change waits for it
            waited += subVolume != rig.value (ParameterIds::dcosuboscvolume) ? 1 : 0;
            render (8);                             // and is applied before the first sample
            arrived += subVolume == rig.value (ParameterIds::dcosuboscvolume) ? 1 : 0;
        }
        chord (36, false);
        render (4); });

    EXPECT_EQ (0, calls);
    EXPECT_EQ (4, waited);
    EXPECT_EQ (4, arrived);
    EXPECT_EQ (12, rig.engine.getVoiceCount());
}

TEST_F (RealtimeFixture, TempoRateAndHostPositionChanges)
{
    rig.set ("arpenabled", 1.0f);

    const auto calls = heapCallsOf ([this]
                                    {
        chord (48, true);
        double ppq = 0.0;

        for (const bool synced : { false, true })
        {
            for (const float trigger : { 0.0f, 0.5f })
            {
                {
                    const juce::ScopedLock sl (rig.lock);
                    rig.engine.parameterChanged (ParameterIds::arpsyncenabled, synced ? 1.0f : 0.0f);
                    rig.engine.parameterChanged (ParameterIds::lfotriggermode, trigger);
                }

                for (int block = 0; block < 20; ++block)
                {
                    const double bpm = 80.0 + 7.0 * block;
                    {
                        // What the processor does at the start of a block.
                        const juce::ScopedLock sl (rig.lock);
                        auto& params = rig.engine.getParams();
                        params.bpm = (float) bpm;
                        rig.engine.setArpRate (params.arpRate);
                        rig.engine.getLfo().updateRate();

                        rig.engine.setHostPosition (test::hostPlaying (ppq, bpm + 1.0));
                        ppq += bpm / 60.0 * blockSize / 48000.0;
                    }
                    render (1);
                }
            }
        }

        chord (48, false); });

    EXPECT_EQ (0, calls);
}

TEST_F (RealtimeFixture, SampleRateChanges)
{
    const auto calls = heapCallsOf ([this]
                                    {
        chord (36, true);
        for (const float rate : { 44100.0f, 96000.0f, 192000.0f, 22050.0f, 48000.0f })
        {
            {
                const juce::ScopedLock sl (rig.lock);
                rig.engine.setSampleRate (rate);
            }
            render (4);
        }
        chord (36, false); });

    EXPECT_EQ (0, calls);
}
