#pragma once

#include "engine/SynthParams.h"
#include "engine/Voice.h"
#include "engine/VoiceLanes.h"

#include <array>

namespace harlune
{

/** The twelve normal voices and the rules that give each note a voice.

    Polyphonic (more than one voice in use): a note goes to the voice that
    already plays it, else to the lowest-numbered free voice (Voice::isFree),
    else to the released voice allocated longest ago, else to the oldest
    voice. Monophonic: every note
    goes to voice 0, and a list of held notes brings back the previous note
    when the newest is released.

    Both lists have fixed storage so that nothing here allocates: the voice
    order holds each voice at most once, and the held-note list keeps the
    newest heldNoteCapacity entries, forgetting the oldest when it is full
    (only stuck or doubled note-ons can get there). */
class VoiceManager
{
public:
    static constexpr int heldNoteCapacity = 128;

    VoiceManager (float sampleRate, SynthParams* params) noexcept;

    void setSampleRate (float sampleRate) noexcept;

    /** Gives the note a voice and starts it there. */
    void noteOn (int note, float velocity) noexcept;

    /** Releases the note: in polyphonic operation the most recently
        allocated voice whose last note it is, in monophonic operation as
        releaseMonoNote. */
    void noteOff (int note) noexcept;

    /** Closes every gate (writing note-offs for voices that send MIDI) and
        forgets the voice order and the held notes. Voices keep releasing,
        and the sustain pedal keeps holding the voices it holds. */
    void allNotesOff() noexcept;

    /** Drops the silent voices from the voice order, keeping the order of
        the rest. */
    void removeSilentVoices() noexcept;

    /** The voice for a new note, moved to the front of the voice order.
        Expects removeSilentVoices just before, as noteOn does. */
    Voice& allocateVoice (int note) noexcept;

    /** Monophonic release: forgets one entry of the note and returns to the
        newest note still held (struck at velocity 0, as no velocities are
        kept), or closes the gate when none is left. */
    void releaseMonoNote (int note) noexcept;

    /** Adds every voice's sample to both accumulators; returns whether any
        voice is held by its gate or the sustain pedal. */
    bool render (float& left, float& right) noexcept;

    /** Whether a sample now would change nothing and add nothing (every
        voice finished and silent in the lanes): then maxSamples such samples
        may be skipped, and held tells what render would have returned.
        0 when the next sample must be rendered. */
    int skipQuietSamples (int maxSamples, bool& held) const noexcept;

    /** Applies the pedal to every voice when its state changes. */
    void setSustainPedal (bool down) noexcept;
    bool isSustainPedalDown() const noexcept { return sustainPedal; }

    /** Voices in use, 1..12 (1 is monophonic; values outside are clamped).
        A changed count closes every gate with allNotesOff, so the voice
        order never holds a voice beyond the count; the same count changes
        nothing. */
    void setVoiceCount (int count) noexcept;
    int getVoiceCount() const noexcept { return voiceCount; }

    /** A voice, with its state brought back from the lanes. */
    Voice& getVoice (int index) noexcept;
    const Voice& getVoice (int index) const noexcept;

    /** The SIMD renderer of the voices. */
    const VoiceLanes& getLanes() const noexcept { return lanes; }

    /** The voice order, most recently allocated first. */
    int getNumPlaying() const noexcept { return numPlaying; }
    const Voice& getPlaying (int position) const noexcept;

    /** The monophonic held notes, most recent first. */
    int getNumHeldNotes() const noexcept { return numHeldNotes; }
    int getHeldNote (int position) const noexcept { return heldNotes[(size_t) position]; }

private:
    /** Puts the voice at the front of the voice order, taking it out of its
        old place if it had one. */
    void moveToFront (Voice* voice) noexcept;

    void addHeldNote (int note) noexcept;

    SynthParams* params;

    // While the lanes render, the voices' sounding state lives in them; any
    // other use of a voice takes it back first (VoiceLanes::release), reads
    // from outside included.
    mutable VoiceSet voices;
    mutable VoiceLanes lanes;
    int voiceCount = voicesPerSet;

    std::array<Voice*, voicesPerSet> playing {};
    int numPlaying = 0;

    std::array<int, heldNoteCapacity> heldNotes {};
    int numHeldNotes = 0;

    bool sustainPedal = false;
};

} // namespace harlune
