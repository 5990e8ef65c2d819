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

    /** The same as numSamples calls of renderSample, each followed by
        advancing the MIDI output's position by one. Stretches in which no
        voice sounds go a cheaper way to the same samples: only what still
        moves at rest runs (the LFO, the arpeggiator's clock, the chorus
        while it is on, the high-pass and volume until they settle). A
        parameter change handed over by another thread meanwhile is applied
        within maxQuietStretch samples. */
    void renderSamples (float* left, float* right, int numSamples) noexcept;

    static constexpr int maxQuietStretch = 128;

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

    /** Whether the chorus is on and renderSamples now runs it on its settled
        input alone (Chorus::processSteady). */
    bool isChorusSteady() const noexcept
    {
        const int running = chorus->getRunningLines();
        return running != 0 && ! params->referenceRendering && rest.chainHolds (*this) && (rest.steadyLines & running) == running;
    }

    // The MIDI handler and the editor reach into these directly.
    SynthParams& getParams() noexcept { return *params; }
    VoiceManager& getVoiceManager() noexcept { return *voiceManager; }
    Arpeggiator& getArpeggiator() noexcept { return *arpeggiator; }
    Lfo& getLfo() noexcept { return *lfo; }
    Chorus& getChorus() noexcept { return *chorus; }
    DcBlocker& getHighPass() noexcept { return *highPass; }

private:
    /** The high-pass, volume and chorus after the voices' sum in *left. */
    void renderAfterVoices (float* left, float* right) noexcept;

    /** Renders up to numSamples samples the cheaper way while no voice
        sounds and returns how many; 0 when the next one needs renderSample. */
    int renderQuiet (float* left, float* right, int numSamples) noexcept;

    /** Samples in which the voices add nothing: the LFO, and after it the
        settled output, the chorus alone on its settled input, or the full
        chain. */
    void renderQuietPiece (float* left, float* right, int numSamples) noexcept;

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
    bool voicesSilent = true; // the voices added exactly nothing to the last sample

    /** The fixed point of the chain after the voices. With no voice sounding
        its input is 0; once the high-pass and the volume smoother no longer
        move, the chorus's input is a constant (the high-pass's anti-denormal
        offset keeps it just off zero), and with the chorus off so is the
        output, which is then written without computing it again. */
    struct Rest
    {
        /** Settled, and the high-pass and volume are still where they
            settled. */
        bool chainHolds (const SynthEngine& engine) const noexcept;

        /** chainHolds with the chorus off: the output is left and right. */
        bool holds (const SynthEngine& engine) const noexcept;

        void update (const SynthEngine& engine, float input, const DcBlocker& highPassBefore, float gainBefore,
                     float chorusIn, float outLeft, float outRight) noexcept;

        bool settled = false;
        bool chorusWasOff = false; // left and right are the output without the chorus
        DcBlocker highPass;
        float gain = 0.0f;
        float masterVolume = 0.0f;
        float chorusInput = 0.0f;
        float left = 0.0f;
        float right = 0.0f;

        /** Bits of the chorus lines known to hold nothing but chorusInput;
            any sample through the full chain forgets them. */
        int steadyLines = 0;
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
