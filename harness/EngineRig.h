#pragma once

// A sound engine wired up the way the processor wires it: a parameter store
// on a do-nothing processor, the MIDI output buffer and the callback lock.
// Rendering goes through renderBlock, which holds the lock and hands the MIDI
// output over after the block, as the processor's block callback does.

#include "engine/SynthEngine.h"
#include "harness/BareProcessor.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace harlune::test
{

/** A host that plays in 4/4 at this position and tempo. */
inline HostPosition hostPlaying (double ppqPosition, double bpm)
{
    HostPosition p;
    p.bpm = bpm;
    p.isPlaying = true;
    p.timeSigNumerator = 4;
    p.timeSigDenominator = 4;
    p.ppqPosition = ppqPosition;
    return p;
}

struct EngineRig
{
    explicit EngineRig (float sampleRate = 48000.0f)
        : engine (sampleRate, &midiOut, &store, lock)
    {
        blockMidi.ensureSize (8192);
    }

    ParameterStore::Parameter& parameter (const juce::String& id) { return *store.parametersById[id]; }

    /** Sets a parameter as host automation would; value in its own range. */
    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    /** The parameter's value in its own range, as the host sees it. */
    float value (const juce::String& id) { return parameter (id).get(); }

    /** Renders a block under the lock and hands its MIDI output over to
        blockMidi (without allocating), as the processor hands it to the host. */
    void renderBlock (int numSamples, float* left = nullptr, float* right = nullptr)
    {
        const juce::ScopedLock sl (lock);

        // As the processor renders: stretches through renderSamples.
        float scratchLeft[256], scratchRight[256];

        for (int done = 0; done < numSamples;)
        {
            const int count = std::min (numSamples - done, (int) std::size (scratchLeft));
            engine.renderSamples (left != nullptr ? left + done : scratchLeft, right != nullptr ? right + done : scratchRight,
                                  count);
            done += count;
        }

        blockMidi.swapWith (midiOut.events);
        midiOut.events.clear();
        midiOut.samplePosition = 0;
    }

    /** Renders and returns the left channel. */
    std::vector<float> renderLeft (int numSamples)
    {
        std::vector<float> left ((size_t) numSamples);
        renderBlock (numSamples, left.data());
        return left;
    }

    void noteOn (int note, float velocity = 1.0f)
    {
        const juce::ScopedLock sl (lock);
        engine.noteOn (note, velocity);
    }

    void noteOff (int note)
    {
        const juce::ScopedLock sl (lock);
        engine.noteOff (note);
    }

    /** Note-ons in the MIDI output of the last block. */
    int countMidiNoteOns() const
    {
        int count = 0;
        for (const auto meta : blockMidi)
            if (meta.getMessage().isNoteOn())
                ++count;
        return count;
    }

    BareProcessor processor;
    ParameterStore store { processor };
    MidiOutBuffer midiOut;
    juce::CriticalSection lock;
    SynthEngine engine;
    juce::MidiBuffer blockMidi;
};

} // namespace harlune::test
