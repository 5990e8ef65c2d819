#include "engine/MidiOutBuffer.h"

namespace harlune
{

MidiOutBuffer::MidiOutBuffer()
{
    // Room for far more notes than a block can hold, so that writing from the
    // audio thread never has to grow the buffer; clear() keeps the storage.
    events.ensureSize (8192);
}

void MidiOutBuffer::addNoteOff (int note)
{
    events.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 127), samplePosition);
}

void MidiOutBuffer::addNoteOn (int note, juce::uint8 velocity)
{
    events.addEvent (juce::MidiMessage::noteOn (1, note, velocity), samplePosition);
}

} // namespace harlune
