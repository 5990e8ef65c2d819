#pragma once

#include "engine/ArpClock.h"
#include "engine/DspPrimitives.h"
#include "engine/SynthParams.h"
#include "engine/Voice.h"
#include "engine/VoiceLanes.h"

namespace harlune
{

class Lfo;

/** Plays the held keys one at a time as a pattern on its own twelve voices,
    which also send their notes to the MIDI output. The note list follows every
    key of the keyboard, whether the arpeggiator is on or not; each change
    rebuilds the pattern: sorted down, up, or up and down, or in the order the
    keys arrived, over one to three octaves, optionally mirrored. Hold latches
    the pattern when the keys are released. The clock decides on which samples
    a step plays. All lists are fixed storage, so nothing here allocates. */
class Arpeggiator
{
public:
    static constexpr int maxNotes = 128; // every MIDI note once
    static constexpr int maxOctaves = 3;
    // Three octaves, mirrored: the longest pattern any build can make.
    static constexpr int maxPatternLength = maxNotes * maxOctaves * 2;

    enum SpecialMode
    {
        normalOrder = 0,
        asPlayedOrder = 1,
        randomOrder = 2,
        mirroredWithRepeats = 3
    };

    enum Mode
    {
        downMode = 0,
        upDownMode = 1,
        upMode = 2
    };

    Arpeggiator (float sampleRate, SynthParams* params, Lfo* lfo);

    /** The clock takes the rate at its next rate call; the voices reset for
        the new rate. */
    void setSampleRate (float newSampleRate) noexcept;

    /** A key went down (MIDI note 0..127; others are ignored). */
    void addNote (int note) noexcept;

    /** A key went up. With hold on the pattern stays as it is. */
    void removeNote (int note) noexcept;

    /** Latch on or off; switching it off keeps only the keys held now. */
    void setHold (bool shouldHold) noexcept;

    /** Rebuilds after a change of range, mode or order. With hold on and
        keepLatchedNotes set, the latched notes are kept rather than the keys
        held now. */
    void rebuildPattern (bool keepLatchedNotes) noexcept;

    /** Forgets the keys, the latched notes and the pattern, and closes every
        voice with its envelope at zero. A gated voice first sends its MIDI
        note-off, so no note is left hanging at the MIDI output. */
    void reset() noexcept;

    /** One sample: the clock, a step when it is due, then the voices added to
        both accumulators. Returns whether any of its voices is held. */
    bool render (float& left, float& right) noexcept;

    /** How many of the next samples, up to maxSamples, render would spend
        on nothing but the clock's phase: no step due and every voice
        finished and silent. Takes the clock over them and sets held to what
        render would have returned; 0 when the next sample must be rendered. */
    int skipQuietSamples (int maxSamples, bool& held) noexcept;

    /** The voices' sample added to both accumulators; returns whether any of
        them is held by its gate or the sustain pedal. */
    bool renderVoices (float& left, float& right) noexcept;

    /** An external step (a trigger note on MIDI channel 16) pending for the
        next sample, played at this velocity 0..1; the steps after it play at
        full velocity. */
    void triggerStep (float stepVelocity) noexcept;

    /** Voices the steps rotate through, 1..12 (values outside are clamped). */
    void setVoiceCount (int count) noexcept;
    int getVoiceCount() const noexcept { return voiceCount; }

    void setSpecialMode (int newMode) noexcept { specialMode = newMode; }
    int getSpecialMode() const noexcept { return specialMode; }

    ArpClock& getClock() noexcept { return clock; }
    const ArpClock& getClock() const noexcept { return clock; }

    int getNoteCount() const noexcept { return numNotes; }
    int getNote (int index) const noexcept { return notes[index]; }
    int getPatternLength() const noexcept { return patternLength; }
    int getPatternEntry (int index) const noexcept { return pattern[index]; }
    int getStepIndex() const noexcept { return stepIndex; }
    bool isHolding() const noexcept { return hold; }
    int getCurrentVoice() const noexcept { return currentVoice; }
    int getLastNote() const noexcept { return lastNote; }
    float getVelocity() const noexcept { return velocity; }
    /** A voice, with its state brought back from the lanes. */
    Voice& getVoice (int index) noexcept;

private:
    void playStep() noexcept;
    void buildFromNotes() noexcept;
    void finishBuild (int count) noexcept;
    void sortNotes (int count) noexcept;
    int addOctaves (int count) noexcept;
    int mirrorPattern (int count) noexcept;

    SynthParams* params;

    // While the lanes render, the voices' sounding state lives in them; any
    // other use of a voice takes it back first (VoiceLanes::release).
    VoiceSet voices;
    VoiceLanes lanes;
    int currentVoice = 0;
    Lfo* lfo;
    NoiseState noise;
    ArpClock clock;

    int notes[maxNotes] {}; // most recent first, no duplicates
    int numNotes = 0;
    int pattern[maxPatternLength] {};
    int work[maxPatternLength] {};
    int stepIndex = 0;
    int patternLength = 0;
    int lastNote = 0;
    bool hold = false;
    float velocity = 1.0f;
    int specialMode = normalOrder;
    int voiceCount = 6;
    int noteCount = 0; // latched notes at the front of work

    JUCE_DECLARE_NON_COPYABLE (Arpeggiator)
};

} // namespace harlune
