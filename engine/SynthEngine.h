#pragma once

#include "engine/Arpeggiator.h"
#include "engine/Chorus.h"
#include "engine/DspPrimitives.h"
#include "engine/HostPosition.h"
#include "engine/Lfo.h"
#include "engine/SynthParams.h"
#include "engine/VoiceManager.h"
#include "processor/ParameterStore.h"

#include <array>
#include <atomic>
#include <memory>

namespace harlune
{

/** The sound engine: voices or arpeggiator, LFO, high-pass, master volume and
    chorus, rendered one stereo sample at a time. It listens to every
    parameter of the processor's tree and maps each change onto its DSP
    objects.

    Threads. Rendering, note calls, tempo and sample-rate changes run on the
    audio thread while it holds renderLock (the processor's callback lock).
    Parameter changes arrive on whatever thread makes them. A change is
    applied at once when renderLock can be taken without waiting (always on
    the audio thread inside its callback, which already holds it), and
    otherwise handed to the audio thread, which applies it before its next
    sample. So the mapping, which rebuilds voice and arpeggiator lists and
    rewrites the rate texts, never runs beside rendering, and no thread ever
    waits on another inside a parameter change. */
class SynthEngine final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    SynthEngine (float sampleRate, MidiOutBuffer* midiOut, ParameterStore* parameters,
                 const juce::CriticalSection& renderLock);
    ~SynthEngine() override;

    // Audio thread, under renderLock.
    void setSampleRate (float newSampleRate) noexcept;
    void setArpRate (float rawRate) noexcept;
    void setHostPosition (const HostPosition& position) noexcept;
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void renderSample (float* left, float* right) noexcept;

    /** Copies of the rate texts; the caller holds renderLock. */
    juce::String getLfoRateText();
    juce::String getArpRateText();

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The identifier of the parameter changed last (MIDI learn binds to it),
        and its index, -1 before any change. */
    juce::String getLastChangedParameterId() const;
    int getLastChangedParameterIndex() const noexcept { return lastChangedParameter.load (std::memory_order_relaxed); }

    /** Applies parameter changes that other threads handed over; the caller
        holds renderLock. */
    void applyPendingParameterChanges() noexcept;

    /** The arpeggiator's three sync sources exclude each other: switching one
        on stops the other two in the engine at once, and this then switches
        their parameters off through the framework, inside a change gesture
        of their own, so that the host records them as edits.

        It must not run inside a parameter change: there the framework holds
        that parameter's listener locks (switching another parameter there
        takes its locks inside them, in either order), and a host does not
        hear of changes made inside its own. Nor on the audio thread, which
        must not call into the host for it. So the owner calls it on the
        message thread, regularly, and after each state restore; with nothing
        to switch off it reads three values. Several threads may call it at
        once; once the last call has run, at most one source is on and the
        engine follows the parameters. */
    void switchOffOtherSyncSources();

    float getSampleRate() const noexcept { return sampleRate; }
    int getVoiceCount() const noexcept { return voiceCount; }
    bool isAnyVoiceActive() const noexcept { return anyVoiceActive != 0.0f; }

    /** Whether a silent sample now comes from the settled output at rest,
        without running the high-pass, volume and chorus. */
    bool isAtRest() const noexcept { return rest.settled && ! params->referenceRendering && rest.holds (*this); }

    // The MIDI handler and the editor reach into these directly.
    SynthParams& getParams() noexcept { return *params; }
    VoiceManager& getVoiceManager() noexcept { return *voiceManager; }
    Arpeggiator& getArpeggiator() noexcept { return *arpeggiator; }
    Lfo& getLfo() noexcept { return *lfo; }
    Chorus& getChorus() noexcept { return *chorus; }
    DcBlocker& getHighPass() noexcept { return *highPass; }

private:
    void updateVoiceCount() noexcept;
    void tickLfo() noexcept;
    void addParameterListeners();

    /** The mapping of one parameter's value (in its own range) onto the
        engine; runs under renderLock. */
    void applyParameter (int index, float x) noexcept;

    /** Hands a parameter's value to the mapping: at once when renderLock is
        free, else to the audio thread for its next sample. */
    void handOver (int index, float x) noexcept;

    /** The three sync flags from the sync parameters and the source switched
        on last; runs under renderLock. */
    void updateSyncSources() noexcept;

    ParameterStore::Parameter& syncSourceParameter (int index) const noexcept
    {
        return *syncSourceParameters[(size_t) (index - ParameterIndex::miditriggerarp16sync)];
    }

    float currentValue (const juce::String& identifier) const;

    float sampleRate;
    std::unique_ptr<SynthParams> params;
    std::unique_ptr<DcBlocker> highPass;
    std::unique_ptr<Chorus> chorus;
    std::unique_ptr<VoiceManager> voiceManager;
    std::unique_ptr<Arpeggiator> arpeggiator;
    std::unique_ptr<Lfo> lfo;
    std::unique_ptr<OnePoleSmoother> volumeSmoother;
    float anyVoiceActive = 0.0f;

    /** The fixed point of the chain after the voices. With no voice sounding
        its input is 0; once the high-pass and the volume smoother no longer
        move and the chorus is off, the output is a constant (the high-pass's
        anti-denormal offset keeps it just off zero), which is then written
        without computing it again. */
    struct Rest
    {
        bool holds (const SynthEngine& engine) const noexcept;
        void update (const SynthEngine& engine, float input, const DcBlocker& highPassBefore, float gainBefore, float outLeft,
                     float outRight) noexcept;

        bool settled = false;
        DcBlocker highPass;
        float gain = 0.0f;
        float masterVolume = 0.0f;
        float left = 0.0f;
        float right = 0.0f;
    };

    Rest rest;
    int voiceCount = 7;
    ParameterStore* parameters;
    const juce::CriticalSection& renderLock;

    std::atomic<int> lastChangedParameter { -1 };
    std::array<std::atomic<float>, ParameterIndex::count> pendingValues {};
    std::atomic<std::uint64_t> pendingMask { 0 };

    // The sync sources' parameters, in index order (trigger, clock, host).
    static_assert (ParameterIndex::midiclocksync == ParameterIndex::miditriggerarp16sync + 1
                   && ParameterIndex::hostsync == ParameterIndex::miditriggerarp16sync + 2);
    std::array<ParameterStore::Parameter*, 3> syncSourceParameters {};
    std::atomic<int> syncSourceSwitchedOn { -1 };   // the source switched on last
    std::atomic<int> syncSourceSwitchingOff { -1 }; // not a user's change: MIDI learn ignores it

    JUCE_DECLARE_NON_COPYABLE (SynthEngine)
};

} // namespace harlune
