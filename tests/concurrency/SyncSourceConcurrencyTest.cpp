// The arpeggiator's three sync sources exclude each other, also when two
// threads switch different sources on at the same moment while the audio
// thread renders and the message thread switches the others off (as the
// processor's timer does, here called at once). Built with
// HARLUNE_SANITIZE=thread (as CI does) it must give no report; in every
// build, each round must end with at most one source on and the engine
// following the parameters.
//
// What the host was told is not checked here: when two threads set the same
// parameter at the same moment, the framework may deliver either thread's
// notification last, whichever value won. Without such a collision the host
// hears every switch-off (SynthEngineSyncSwitches, the plug-in host test).

#include "processor/QelCore.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <array>
#include <atomic>
#include <thread>

using namespace harlune;

namespace
{
constexpr std::array<int, 3> syncSources { ParameterIndex::miditriggerarp16sync, ParameterIndex::midiclocksync,
                                           ParameterIndex::hostsync };

bool engineFlag (QelCore& core, int index)
{
    // Read under the lock the audio thread renders under.
    const juce::ScopedLock sl (core.getCallbackLock());
    const auto& p = *core.getSynthParams();
    return index == ParameterIndex::midiclocksync          ? p.midiClockSync
           : index == ParameterIndex::miditriggerarp16sync ? p.midiTriggerArp16
                                                           : p.hostSync;
}

/** A host's audio thread, rendering blocks until it is destroyed. */
struct AudioThread
{
    explicit AudioThread (QelCore& c) : core (c),
                                        thread ([this]
                                                { run(); }) {}

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    /** Waits until two more blocks have been rendered from now on. */
    void waitForTwoBlocks() const
    {
        const auto start = blocks.load();
        while (blocks.load() < start + 2)
            std::this_thread::yield();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            core.processBlock (buffer, midi);
            ++blocks;
        }
    }

    QelCore& core;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread thread;
};
}

TEST (SyncSourceConcurrency, TwoThreadsSwitchingSourcesOnAtOnceLeaveAtMostOneOn)
{
    test::wipeUserData();
    QelCore core;
    core.setRateAndBufferSizeDetails (48000.0, 64);
    auto& parameters = core.getParameterStore().parametersByIndex;
    AudioThread audio (core);

    // Everything the switches started is finished: this thread stands in
    // for the message thread, and the audio thread applies what it was
    // handed.
    const auto settle = [&]
    {
        core.getEngine().switchOffOtherSyncSources();
        audio.waitForTwoBlocks();
    };

    int failedRounds = 0;

    for (int round = 0; round < 600 && failedRounds < 3; ++round)
    {
        for (const int index : syncSources)
            parameters[index]->setValueNotifyingHost (0.0f);
        settle();

        // Two different sources, released at the same moment.
        const int first = syncSources[(size_t) (round % 3)];
        const int second = syncSources[(size_t) ((round + 1 + (round / 3) % 2) % 3)];
        std::atomic<int> ready { 0 };
        std::atomic<bool> go { false };

        const auto switchOn = [&] (int index)
        {
            ++ready;
            while (! go.load())
            {
            }
            parameters[index]->setValueNotifyingHost (1.0f);
        };

        std::thread a (switchOn, first);
        std::thread b (switchOn, second);
        while (ready.load() < 2)
            std::this_thread::yield();
        go = true;
        core.getEngine().switchOffOtherSyncSources(); // the message thread, at the same moment
        a.join();
        b.join();
        settle();

        int sourcesOn = 0;
        bool engineFollows = true;
        for (const int index : syncSources)
        {
            const float value = static_cast<juce::AudioProcessorParameter*> (parameters[index])->getValue();
            sourcesOn += value > 0.0f ? 1 : 0;
            engineFollows = engineFollows && (value >= 0.5f) == engineFlag (core, index);
        }

        if (sourcesOn > 1 || ! engineFollows)
        {
            ++failedRounds;
            ADD_FAILURE() << "round " << round << ": " << sourcesOn << " sources on"
                          << (engineFollows ? "" : ", the engine does not follow the parameters");
        }
    }
}
