#pragma once

#include "processor/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace harlune
{

/** The processor's holder of the 56 host parameters: the parameter tree, the
    lookups by identifier and by index, the current program's name and file,
    and the MIDI-learn table that binds controller numbers to parameters. */
class ParameterStore
{
public:
    static constexpr int numParameters = ParameterIndex::count;
    static constexpr int controllerMapSize = 256;

    explicit ParameterStore (juce::AudioProcessor& owner);
    ~ParameterStore();

    /** The current normalised value (0..1) of a parameter of the table. */
    float getParameterValue (const juce::String& identifier) const;

    juce::String getProgramName() const;
    void setProgramName (const juce::String& name);
    juce::String getProgramPath() const;
    void setProgramPath (const juce::String& path);

    void clearControllerMap() noexcept;

    // Value texts, of the value in the parameter's own range: two decimals,
    // or the name of a choice.
    static juce::String defaultValueToText (float value, int maximumLength);
    static juce::String lfoWaveformName (float value);
    static juce::String maxPolyName (float value);
    static juce::String keyTransposeName (float value);
    static juce::String arpSyncModeName (float value);
    static juce::String arpSpecialModeName (float value);

    using Parameter = juce::AudioProcessorValueTreeState::Parameter;

    juce::HashMap<juce::String, Parameter*> parametersById { 101 };
    juce::HashMap<int, Parameter*> parametersByIndex { 101 };
    std::unique_ptr<juce::AudioProcessorValueTreeState> tree;
    juce::AudioProcessor* processor = nullptr;

    /** Entry c holds the index of the parameter bound to controller c; 0
        means unbound (so parameter 0 can never be bound). Written by MIDI
        learn on the audio thread and by the message thread. */
    std::array<std::atomic<int>, controllerMapSize> controllerMap {};

private:
    // The program's name and path are written and read on the message thread
    // and on whatever thread the host saves or restores state on.
    juce::CriticalSection programLock;
    juce::String programName;
    juce::String programPath;

    JUCE_DECLARE_NON_COPYABLE (ParameterStore)
};

} // namespace harlune
