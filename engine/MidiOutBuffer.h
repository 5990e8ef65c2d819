#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace harlune
{

/** The MIDI that the arpeggiator's voices play during one block, stamped with
    the position of the sample being rendered. The processor hands it to the
    host after every block. */
struct MidiOutBuffer
{
    MidiOutBuffer();

    /** Note-off on channel 1 with velocity 127 at the current position. */
    void addNoteOff (int note);

    /** Note-on on channel 1 at the current position. */
    void addNoteOn (int note, juce::uint8 velocity);

    juce::MidiBuffer events;
    int samplePosition = 0;
};

} // namespace harlune
