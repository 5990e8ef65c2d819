#pragma once

// A fixture around the instrument's own processor: every test starts from a
// machine without settings or presets, so the constructor unpacks the factory
// bank as on a first start.

#include "processor/QelCore.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <cmath>
#include <utility>

namespace harlune::test
{

/** What a chord played through the processor sounded like. */
struct ChordResult
{
    bool finite = true;
    double heldRms = 0.0; // both channels, while the keys are down
    float peak = 0.0f;    // whole render, both channels
    int midiNotesOut = 0; // note-ons the processor handed to the host while the keys were down
};

/** Plays C major (60, 64, 67 at velocity 100) through processBlock at 48 kHz
    in blocks of 512: held for heldSeconds, then released and rendered for
    releaseSeconds more. */
inline ChordResult playChord (juce::AudioProcessor& processor, double heldSeconds = 2.0, double releaseSeconds = 1.0)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto releaseAt = (juce::int64) std::llround (heldSeconds * sampleRate);
    const auto end = releaseAt + (juce::int64) std::llround (releaseSeconds * sampleRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    ChordResult result;
    double heldSquares = 0.0;

    for (juce::int64 start = 0; start < end; start += blockSize)
    {
        buffer.clear();
        midi.clear();
        for (int note : { 60, 64, 67 })
        {
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (releaseAt >= start && releaseAt < start + blockSize)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), (int) (releaseAt - start));
        }

        processor.processBlock (buffer, midi);

        for (const auto event : midi)
            if (event.getMessage().isNoteOn() && start + event.samplePosition < releaseAt)
                ++result.midiNotesOut;

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = samples[i];
                if (! std::isfinite (x))
                    result.finite = false;
                result.peak = std::max (result.peak, std::abs (x));
                if (start + i < releaseAt)
                    heldSquares += (double) x * (double) x;
            }
        }
    }

    result.heldRms = std::sqrt (heldSquares / (2.0 * (double) releaseAt));
    return result;
}

/** Counts the change messages a processor sends. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct CoreFixture : ::testing::Test
{
    void SetUp() override
    {
        wipeUserData();
        core = std::make_unique<QelCore>();
        core->addChangeListener (&changes);
    }

    void TearDown() override
    {
        destroyCore();
        wipeUserData();
    }

    void destroyCore()
    {
        if (core != nullptr)
            core->removeChangeListener (&changes);
        core.reset();
    }

    void recreateCore()
    {
        destroyCore();
        core = std::make_unique<QelCore>();
        core->addChangeListener (&changes);
    }

    /** The change messages sent since the last call. */
    int takeChangeMessages()
    {
        core->dispatchPendingMessages();
        return std::exchange (changes.count, 0);
    }

    ParameterStore& store() { return core->getParameterStore(); }
    float value (const juce::String& id) { return store().getParameterValue (id); }
    void set (const juce::String& id, float normalised) { store().parametersById[id]->setValueNotifyingHost (normalised); }
    int controller (int number) { return store().controllerMap[(size_t) number].load(); }
    float* tuningTable() { return core->getSynthParams()->tuningTable; }
    VoiceTuning& voiceTuning (int index) { return (*core->getVoiceTuningList())[index]; }

    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock block;
        core->getStateInformation (block);
        return block;
    }

    void restoreHostState (const juce::MemoryBlock& block)
    {
        core->setStateInformation (block.getData(), (int) block.getSize());
    }

    static juce::MemoryBlock pack (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    static juce::MemoryBlock pack (const juce::String& xmlText)
    {
        auto xml = juce::parseXML (xmlText);
        jassert (xml != nullptr);
        return pack (*xml);
    }

    static juce::File defaultPresetFolder() { return test::defaultPresetFolder(); }

    static bool isDefaultTuning (const VoiceTuning& t)
    {
        return t.cutoff == 0.5f && t.detune == 0.5f && t.attack == 0.5f && t.decay == 0.5f && t.release == 0.5f
               && t.cutoffOffset == 0.0f && t.detuneOffset == 0.0f
               && t.attackFactor == 1.0f && t.decayFactor == 1.0f && t.releaseFactor == 1.0f;
    }

    bool allVoiceTuningsDefault()
    {
        for (int i = 0; i < VoiceTuningList::count; ++i)
            if (! isDefaultTuning (voiceTuning (i)))
                return false;
        return true;
    }

    std::unique_ptr<QelCore> core;
    ChangeCounter changes;
};

} // namespace harlune::test
