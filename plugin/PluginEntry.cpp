// Placeholder plug-in entry until the instrument's processor lands: it owns
// the parameter table so hosts can see the 56 parameters, and plays silence.

#include "processor/ParameterStore.h"

namespace
{

// A stereo-in, stereo-out processor that accepts and produces MIDI but outputs only silence. Its
// one member is the parameter store, built on this processor.
class SilentShell final : public juce::AudioProcessor
{
public:
    SilentShell()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo())
                              .withOutput ("Output", juce::AudioChannelSet::stereo())),
          parameters (*this)
    {
    }

    const juce::String getName() const override { return "QEL-HARLUNE-V2"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    // Both buffers are cleared in place. The MIDI buffer is also the block's output, so clearing
    // it keeps incoming events from being passed back to the host.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        midi.clear();
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // Presents a single fixed program named "default". Program changes and renames are ignored.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    harlune::ParameterStore parameters;
};

} // namespace

// The entry point JUCE's wrappers call for each plug-in instance. The caller takes ownership of
// the returned processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SilentShell();
}
