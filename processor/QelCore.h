#pragma once

#include "engine/MidiOutBuffer.h"
#include "engine/SynthEngine.h"
#include "processor/ParameterStore.h"
#include "processor/Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace harlune
{

/** The plug-in as the host sees it. It owns the parameters, the sound
    engine, the MIDI output buffer and the settings; renders the engine one
    sample at a time with every MIDI event applied at its own sample; and
    saves and restores the instrument's state. */
class QelCore final : public juce::AudioProcessor,
                      public juce::ChangeBroadcaster,
                      public juce::MessageListener
{
public:
    QelCore();
    ~QelCore() override;

    //==============================================================================
    const juce::String getName() const override { return "QEL-HARLUNE-V2"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }

    /** A new QelComponent; defined with the editor (editor/QelCoreEditor.cpp). */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "default"; }
    void changeProgramName (int, const juce::String& name) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    /** One stereo bus each way, the input also left out: the instrument
        never reads it. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;

    const juce::String getInputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    /** The MIDI program change, delivered on the message thread. */
    void handleMessage (const juce::Message&) override;

    //==============================================================================
    // For the editor (message thread).
    juce::String getArpRateText();
    juce::String getLfoRateText();
    juce::String getCurrentProgramName() const { return parameters->getProgramName(); }
    juce::String getCurrentProgramPath() const { return parameters->getProgramPath(); }
    void setCurrentProgramPath (const juce::String& path) { parameters->setProgramPath (path); }
    SynthParams* getSynthParams() noexcept { return &engine->getParams(); }
    VoiceTuningList* getVoiceTuningList() noexcept { return engine->getParams().voiceTunings.get(); }
    /** The per-user settings; the editor reads and writes its switches. */
    Settings* getSettings() noexcept { return &settings; }
    void clearMidiMap() noexcept { parameters->clearControllerMap(); }

    /** The state: the current program with its name, path, parameters,
        tuning table and voice tunings, and the MIDI-learn map. A non-empty
        name first becomes the program's name. */
    std::unique_ptr<juce::XmlElement> createStateXml (const juce::String& name);

    /** Applies a state or a preset (xml may be null: then only the voice
        tunings are reset). A non-empty name overrides the program's own. */
    void restoreStateFromXml (const juce::XmlElement* xml, const juce::String& name);

    juce::String getPresetFolder() { return settings.getPresetFolder(); }
    void setPresetFolder (const juce::File& folder);

    /** Loads one preset file. The file becomes the current program path even
        when it does not parse. */
    void loadPresetFile (const juce::File& file);

    /** Imports a .tun file into the tuning table. */
    void loadTuningFile (const juce::File& file);

    ParameterStore& getParameterStore() noexcept { return *parameters; }
    SynthEngine& getEngine() noexcept { return *engine; }

    /** While set, restoring a state or a preset leaves the MIDI-learn map
        alone ("Keep MIDI Mapping"); never stored. */
    std::atomic<bool> keepMidiMapping { false };

private:
    void followHost() noexcept;
    void handleMidiEvents (juce::MidiBufferIterator& next, juce::MidiBufferIterator end, int sampleIndex);
    void handleMidiEvent (const juce::MidiMessageMetadata& event);
    void handleController (int controller, int value);

    // Destroyed in reverse order: the settings first, the engine before the
    // parameter store, from whose parameters it unregisters.
    std::unique_ptr<ParameterStore> parameters;
    std::unique_ptr<SynthEngine> engine;
    float engineSampleRate = 44100.0f;
    juce::AudioPlayHead::PositionInfo positionInfo;
    float lastBpm = -1.0f;
    std::unique_ptr<MidiOutBuffer> midiOut;
    Settings settings;
    std::atomic<int> midiProgramNumber { 0 };

    /** Switching one arpeggiator sync source on switches the other two off
        (SynthEngine::switchOffOtherSyncSources). Wherever the switch-on came
        from, this does it on the message thread, after the change: a few
        times a second it looks whether there is anything to switch off. */
    struct SyncSourceWatch final : private juce::Timer
    {
        explicit SyncSourceWatch (SynthEngine& e) : engine (e) { startTimerHz (30); }
        ~SyncSourceWatch() override { stopTimer(); }

    private:
        void timerCallback() override { engine.switchOffOtherSyncSources(); }
        SynthEngine& engine;
    };

    // Destroyed first, so that it never reaches an engine that has gone.
    std::unique_ptr<SyncSourceWatch> syncSourceWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QelCore)
};

/** Every preset file of the processor's preset folder, in natural order. */
juce::Array<juce::File> listPresetFiles (QelCore& processor);

/** Loads file number index (from 0) of listPresetFiles; an index outside
    the list does nothing. */
void loadPresetByIndex (QelCore& processor, int index);

} // namespace harlune
