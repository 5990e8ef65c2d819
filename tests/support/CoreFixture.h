#pragma once

// A fixture around the instrument's own processor: every test starts from a
// machine without settings or presets, so the constructor unpacks the factory
// bank as on a first start.

#include "processor/QelCore.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <utility>

namespace harlune::test
{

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

    static juce::File defaultPresetFolder()
    {
        return settingsFolder().getChildFile ("QEL-Harlune").getChildFile ("presets");
    }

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
