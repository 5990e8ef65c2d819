#pragma once

#include "engine/DspPrimitives.h"
#include "engine/MidiOutBuffer.h"
#include "engine/VoiceTuning.h"

#include <memory>

namespace harlune
{

/** The engine's parameter block: every parameter in the form the DSP code
    uses, the per-sample LFO values, tempo, pitch bend, the microtuning table
    and the voice tunings. The voices, the LFO and the arpeggiator read it
    directly, sample by sample; the fields marked "from the mapping" get
    their first value when the engine maps every parameter once at start. */
struct SynthParams
{
    SynthParams (float sampleRate, MidiOutBuffer* midiOut);

    static constexpr int tuningTableSize = 128;

    /** The pitches a tuning table entry may hold, in semitones above MIDI
        note 0 (8.18 Hz): up to 160 (82 kHz), far above hearing and above what
        even a 192 kHz host reproduces. Wilder values sound no different, but
        some thousand semitones up the voices' pitch and cutoff arithmetic
        breaks down. */
    static constexpr float lowestTuning = 0.0f;
    static constexpr float highestTuning = 160.0f;

    /** Whether a pitch may go into the tuning table (false for NaN). */
    static bool isTuningInRange (float semitones) noexcept
    {
        return semitones >= lowestTuning && semitones <= highestTuning;
    }

    std::unique_ptr<OnePoleSmoother> cutoffSmoother; // shared by all voices
    bool cutoffSmootherPrimed = false;

    float bpm = 120.0f;
    float noiseLevel = 0.0f;
    float tuningTable[tuningTableSize] {}; // pitch in semitones per MIDI note

    float lfoTriangle = 0.0f;
    float lfoValue = 0.0f; // LFO output times its delay fade
    float lfoFilterValue = 0.0f;
    float pitchBend = 0.0f; // -1..1
    float octaveTranspose = 0.0f;
    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;
    float resonance = 0.0f;
    int keyTranspose = 0;
    float lfoDelay = 0.0f;

    MidiOutBuffer* midiOutBuffer = nullptr;
    std::unique_ptr<VoiceTuningList> voiceTunings;
    bool serviceMode = false;

    // Renders every sample in full with the scalar voices, the reference
    // the default path is tested against: that one gives the same samples
    // with the voices in SIMD lanes and skips what cannot change at rest.
    // For tests and benchmarks.
    bool referenceRendering = false;

    // From the mapping.
    bool arpSync = false;
    bool voiceHold = false;
    float arpRate = 0.0f;
    bool midiClockSync = false;
    bool midiTriggerArp16 = false;
    float portamentoMode = 0.0f;
    float portamentoIntensity = 0.0f;
    bool portamentoPoly = false;
    bool arpEnabled = false;
    bool vcaEnvelope = false;
    float velocityToVolume = 0.0f;
    int lfoTriggerMode = 0;
    float lfoRate = 0.0f;
    bool lfoManualTriggerEnabled = false;
    bool lfoManualTriggerActive = false;
    int arpRange = 0;
    int arpMode = 0;
    float masterVolume = 0.0f;
    float cutoff = 0.0f;
    float filterLfoDepth = 0.0f;
    bool filterEnvelopePositive = false;
    float velocityToEnvelope = 0.0f;
    float dcoLfoDepth = 0.0f;
    float pwmAmount = 0.0f;
    int pwmMode = 0;
    float subVolume = 0.0f;
    float bendToFilter = 0.0f;
    float lfoDelayTime = 0.0f;
    float keyboardFollow = 0.0f;
    float filterEnvelopeDepth = 0.0f;
    bool hostSync = false;
    bool midiLearn = false;
    float fineTune = 0.0f;
    float bendRange = 0.0f;
    bool sawEnabled = false;
    bool pulseEnabled = false;
    bool subEnabled = false;

    /** Entry n = n: equal temperament. */
    void resetTuningTable() noexcept;

    /** A new "tuningtable" element with 128 "entry" children. */
    std::unique_ptr<juce::XmlElement> writeTuningTableXml() const;

    /** Rewrites the table from the "tuningtable" child of programElement, if
        there is one; entries beyond its children keep their values. */
    void readTuningTableXml (const juce::XmlElement& programElement) noexcept;
};

} // namespace harlune
