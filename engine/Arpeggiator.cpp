#include "engine/Arpeggiator.h"

#include "engine/Lfo.h"

#include <algorithm>
#include <functional>

namespace harlune
{

Arpeggiator::Arpeggiator (float newSampleRate, SynthParams* parameterBlock, Lfo* engineLfo)
    : params (parameterBlock),
      voices (makeVoiceSet (newSampleRate, parameterBlock, true)),
      lfo (engineLfo),
      clock (newSampleRate)
{
    setSampleRate (newSampleRate);
}

void Arpeggiator::setSampleRate (float newSampleRate) noexcept
{
    clock.setSampleRate (newSampleRate);

    lanes.release (voices);

    for (auto& voice : voices)
        voice.setSampleRate (newSampleRate);
}

void Arpeggiator::setVoiceCount (int count) noexcept
{
    voiceCount = juce::jlimit (1, voicesPerSet, count);
}

void Arpeggiator::triggerStep (float stepVelocity) noexcept
{
    velocity = stepVelocity;
    clock.triggerStep();
}

//==============================================================================
void Arpeggiator::addNote (int note) noexcept
{
    if (note < 0 || note >= maxNotes)
        return;

    const int* end = notes + numNotes;

    if (std::find (static_cast<const int*> (notes), end, note) == end)
    {
        std::copy_backward (notes, notes + numNotes, notes + numNotes + 1);
        notes[0] = note;
        ++numNotes;
    }

    // Also while latched: a new key starts a new pattern from the keys held now.
    buildFromNotes();
}

void Arpeggiator::removeNote (int note) noexcept
{
    auto* end = notes + numNotes;
    auto* found = std::find (notes, end, note);

    if (found != end)
    {
        std::copy (found + 1, end, found);
        --numNotes;
    }

    if (! hold)
        buildFromNotes();
}

void Arpeggiator::setHold (bool shouldHold) noexcept
{
    if (shouldHold == hold)
        return;

    hold = shouldHold;

    if (! hold)
        buildFromNotes();
}

void Arpeggiator::rebuildPattern (bool keepLatchedNotes) noexcept
{
    if (hold && keepLatchedNotes)
    {
        // The latched notes still lie at the front of work, in the order of
        // the last build.
        sortNotes (noteCount);
        finishBuild (noteCount);
    }
    else
    {
        buildFromNotes();
    }
}

void Arpeggiator::reset() noexcept
{
    patternLength = 0;
    numNotes = 0;
    // Forget the latched notes too, or a later change of range or mode would
    // bring back the pattern that was just cleared.
    noteCount = 0;
    lanes.release (voices);

    for (auto& voice : voices)
    {
        // The note-off reaches the MIDI output, so no note is left hanging there.
        voice.noteOff();
        voice.sustained = false;
        voice.adsr.level = 0.0;
    }
}

//==============================================================================
bool Arpeggiator::render (float& left, float& right) noexcept
{
    if (patternLength <= 0)
    {
        voices[(size_t) currentVoice].noteOff();
        stepIndex = 0;
        clock.holdAtStep();
    }
    else if (clock.tick())
    {
        playStep();
    }

    return renderVoices (left, right);
}

int Arpeggiator::skipQuietSamples (int maxSamples, bool& held) noexcept
{
    if (! lanes.isIdle (voices))
        return 0;

    int count = maxSamples;

    // With nothing to play, render holds this state; the first sample after
    // the pattern emptied still has to get there.
    if (patternLength <= 0)
    {
        if (stepIndex != 0 || clock.getPhase() != 1.0)
            return 0;
    }
    else
    {
        count = clock.skipTicksWithoutStep (maxSamples);
    }

    held = std::any_of (voices.begin(), voices.end(), [] (const Voice& v)
                        { return v.isHeld(); });
    return count;
}

bool Arpeggiator::renderVoices (float& left, float& right) noexcept
{
    if (! params->referenceRendering)
        return lanes.render (voices, left, right);

    lanes.release (voices);
    return renderVoiceSet (voices, left, right);
}

Voice& Arpeggiator::getVoice (int index) noexcept
{
    lanes.release (voices);
    return voices[(size_t) index];
}

void Arpeggiator::playStep() noexcept
{
    if (stepIndex >= patternLength)
        stepIndex = 0;

    const int note = pattern[stepIndex];

    if (specialMode == randomOrder)
    {
        // Any entry but the one just played; index patternLength wraps to 0.
        int next = (int) (noise.unsignedDraw() * (float) (patternLength - 1) + 0.5f);

        if (next == stepIndex)
            ++next;

        stepIndex = next;
    }
    else
    {
        ++stepIndex;
    }

    lanes.release (voices);

    // With the envelope VCA each new note takes the next voice, so the
    // releases overlap; the gate VCA and a repeated note strike the same voice.
    if (note != lastNote && params->vcaEnvelope)
    {
        voices[(size_t) currentVoice].noteOff();
        currentVoice = (currentVoice + 1) % voiceCount;
    }

    voices[(size_t) currentVoice].noteOn (note, velocity);
    velocity = 1.0f; // a trigger's velocity is for one step

    // Every step restarts the LFO as a note-on into silence would.
    lfo->retrigger (false);

    lastNote = note;
}

//==============================================================================
void Arpeggiator::buildFromNotes() noexcept
{
    std::copy (notes, notes + numNotes, work);
    noteCount = numNotes;
    sortNotes (noteCount);
    finishBuild (noteCount);
}

void Arpeggiator::finishBuild (int count) noexcept
{
    const int length = mirrorPattern (addOctaves (count));
    std::copy (work, work + length, pattern);
    patternLength = length;
}

void Arpeggiator::sortNotes (int count) noexcept
{
    // As played and random order keep the order of arrival.
    if (specialMode > 0 && specialMode != mirroredWithRepeats)
        return;

    const int mode = params->arpMode;

    if (mode == upMode || mode == upDownMode || specialMode == mirroredWithRepeats)
        std::sort (work, work + count);
    else if (mode == downMode)
        std::sort (work, work + count, std::greater<int>());
}

int Arpeggiator::addOctaves (int count) noexcept
{
    const int direction = (params->arpMode != downMode || specialMode == mirroredWithRepeats) ? 12 : -12;
    const int octaves = juce::jlimit (0, maxOctaves - 1, params->arpRange);

    for (int octave = 1; octave <= octaves; ++octave)
        for (int i = 0; i < count; ++i)
            work[octave * count + i] = work[i] + octave * direction;

    return count * (octaves + 1);
}

int Arpeggiator::mirrorPattern (int count) noexcept
{
    if (specialMode == mirroredWithRepeats)
    {
        // Top and bottom notes sound twice.
        std::reverse_copy (work, work + count, work + count);
        return 2 * count;
    }

    if (params->arpMode == upDownMode && count > 2)
    {
        // The turning points sound once.
        std::reverse_copy (work + 1, work + count - 1, work + count);
        return 2 * count - 2;
    }

    return count;
}

} // namespace harlune
