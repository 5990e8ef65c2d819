/*
 * Turns note events into voice assignments and renders the voices, through the SIMD lanes or, when
 * the parameters ask for reference rendering, through the scalar voices. The playing array is the
 * voice order, most recently allocated first, with numPlaying entries; heldNotes is the monophonic
 * stack, newest first. Methods that read or change a voice's sounding state call lanes.release
 * first, because while the lanes render, the Voice objects are out of date.
 */
#include "engine/VoiceManager.h"

#include <algorithm>

namespace harlune
{

VoiceManager::VoiceManager (float sampleRate, SynthParams* synthParams) noexcept
    : params (synthParams),
      voices (makeVoiceSet (sampleRate, synthParams, false))
{
    setSampleRate (sampleRate);
}

void VoiceManager::setSampleRate (float sampleRate) noexcept
{
    lanes.release (voices);

    for (auto& voice : voices)
        voice.setSampleRate (sampleRate);
}

void VoiceManager::noteOn (int note, float velocity) noexcept
{
    lanes.release (voices);

    // One voice means monophonic: voice 0 takes every note, and the held-note stack remembers it
    // for releaseMonoNote.
    if (voiceCount <= 1)
    {
        addHeldNote (note);
        voices[0].noteOn (note, velocity);
        return;
    }

    // allocateVoice expects the order already cleared of silent voices, so its steal search only
    // weighs voices that still sound.
    removeSilentVoices();
    allocateVoice (note).noteOn (note, velocity);
}

void VoiceManager::noteOff (int note) noexcept
{
    if (voiceCount <= 1)
    {
        releaseMonoNote (note);
        return;
    }

    // Scans from the front, so the most recently allocated voice with this note is the one
    // released.
    for (int i = 0; i < numPlaying; ++i)
    {
        if (playing[(size_t) i]->lastNote == note)
        {
            playing[(size_t) i]->noteOff();
            return;
        }
    }
}

void VoiceManager::allNotesOff() noexcept
{
    for (auto& voice : voices)
        voice.noteOff();

    numPlaying = 0;
    numHeldNotes = 0;
}

void VoiceManager::removeSilentVoices() noexcept
{
    lanes.release (voices);
    int kept = 0;

    // Compacts in place, keeping the order: [A, silent B, C] becomes [A, C] with numPlaying 2.
    for (int i = 0; i < numPlaying; ++i)
        if (! playing[(size_t) i]->isSilent())
            playing[(size_t) kept++] = playing[(size_t) i];

    numPlaying = kept;
}

Voice& VoiceManager::allocateVoice (int note) noexcept
{
    lanes.release (voices);

    if (numPlaying == 0)
    {
        moveToFront (&voices[0]);
        return voices[0];
    }

    // A repeated note retriggers its own voice.
    for (int i = 0; i < numPlaying; ++i)
        if (playing[(size_t) i]->lastNote == note)
            return *playing[(size_t) i];

    for (int i = 0; i < voiceCount; ++i)
    {
        if (voices[(size_t) i].isFree())
        {
            moveToFront (&voices[(size_t) i]);
            return voices[(size_t) i];
        }
    }

    // Steal the released voice allocated longest ago (the pedal may still
    // hold it), and only when every voice is gated the oldest one.
    Voice* stolen = playing[(size_t) (numPlaying - 1)];

    // Walks from the oldest end; if every voice is gated, stolen stays the oldest entry.
    for (int i = numPlaying; --i >= 0;)
    {
        if (! playing[(size_t) i]->gate)
        {
            stolen = playing[(size_t) i];
            break;
        }
    }

    moveToFront (stolen);
    return *stolen;
}

void VoiceManager::releaseMonoNote (int note) noexcept
{
    lanes.release (voices);

    for (int i = 0; i < numHeldNotes; ++i)
    {
        if (heldNotes[(size_t) i] == note)
        {
            for (int j = i + 1; j < numHeldNotes; ++j)
                heldNotes[(size_t) (j - 1)] = heldNotes[(size_t) j];

            --numHeldNotes;
            break;
        }
    }

    // Example: held [64, 60] with 64 sounding; releasing 64 leaves [60] and restarts 60 at
    // velocity 0, while releasing 60 leaves [64] and 64 plays on untouched.
    Voice& voice = voices[0];

    if (numHeldNotes == 0)
    {
        voice.noteOff();
        return;
    }

    // Releasing a note that is not the sounding one changes nothing.
    if (voice.lastNote != heldNotes[0])
        voice.noteOn (heldNotes[0], 0.0f);
}

bool VoiceManager::render (float& left, float& right) noexcept
{
    if (! params->referenceRendering)
        return lanes.render (voices, left, right);

    // The state comes back from the lanes first, so the scalar path carries on where the lanes
    // stopped.
    lanes.release (voices);
    return renderVoiceSet (voices, left, right);
}

int VoiceManager::skipQuietSamples (int maxSamples, bool& held) const noexcept
{
    if (! lanes.isIdle (voices))
        return 0;

    held = std::any_of (voices.begin(), voices.end(), [] (const Voice& v)
                        { return v.isHeld(); });
    return maxSamples;
}

Voice& VoiceManager::getVoice (int index) noexcept
{
    lanes.release (voices);
    return voices[(size_t) index];
}

const Voice& VoiceManager::getVoice (int index) const noexcept
{
    // voices and lanes are mutable, so even this const reader can take the state back from the
    // lanes.
    lanes.release (voices);
    return voices[(size_t) index];
}

const Voice& VoiceManager::getPlaying (int position) const noexcept
{
    lanes.release (voices);
    return *playing[(size_t) position];
}

void VoiceManager::setSustainPedal (bool down) noexcept
{
    // The sustain flag is read from the voices every sample, so the lanes need no release here.
    if (down == sustainPedal)
        return;

    sustainPedal = down;

    for (auto& voice : voices)
        voice.sustained = down;
}

void VoiceManager::setVoiceCount (int count) noexcept
{
    // Clamping comes first, so a count that clamps to the current one changes nothing.
    count = juce::jlimit (1, voicesPerSet, count);

    if (count == voiceCount)
        return;

    voiceCount = count;
    allNotesOff();
}

void VoiceManager::moveToFront (Voice* voice) noexcept
{
    int position = numPlaying;

    for (int i = 0; i < numPlaying; ++i)
    {
        if (playing[(size_t) i] == voice)
        {
            position = i;
            break;
        }
    }

    // Example: [A, B, C] with C moved gives [C, A, B]; a new voice D grows it to [D, A, B, C].
    if (position == numPlaying)
        ++numPlaying;

    for (int i = position; i > 0; --i)
        playing[(size_t) i] = playing[(size_t) (i - 1)];

    playing[0] = voice;
}

void VoiceManager::addHeldNote (int note) noexcept
{
    // Full only under stuck note-ons: the oldest entry makes room.
    if (numHeldNotes < heldNoteCapacity)
        ++numHeldNotes;

    // Shifts the stack down one place, dropping the last entry when full: [60, 64] plus 67 becomes
    // [67, 60, 64].
    for (int i = numHeldNotes - 1; i > 0; --i)
        heldNotes[(size_t) i] = heldNotes[(size_t) (i - 1)];

    heldNotes[0] = note;
}

} // namespace harlune
