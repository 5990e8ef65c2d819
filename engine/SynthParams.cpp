#include "engine/SynthParams.h"

#include "engine/NumberText.h"

namespace harlune
{

SynthParams::SynthParams (float sampleRate, MidiOutBuffer* midiOut)
    : cutoffSmoother (std::make_unique<OnePoleSmoother> (sampleRate, 1000.0f)),
      midiOutBuffer (midiOut),
      voiceTunings (std::make_unique<VoiceTuningList>())
{
    resetTuningTable();
}

void SynthParams::resetTuningTable() noexcept
{
    for (int note = 0; note < tuningTableSize; ++note)
        tuningTable[note] = (float) note;
}

std::unique_ptr<juce::XmlElement> SynthParams::writeTuningTableXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("tuningtable");

    for (int note = 0; note < tuningTableSize; ++note)
        element->createNewChildElement ("entry")->setAttribute ("tuning", (double) tuningTable[note]);

    return element;
}

void SynthParams::readTuningTableXml (const juce::XmlElement& programElement) noexcept
{
    const auto* table = programElement.getChildByName ("tuningtable");
    if (table == nullptr)
        return;

    int note = 0;
    for (const auto* child : table->getChildIterator())
    {
        if (note >= tuningTableSize)
            break;

        // A pitch outside the table's range ("nan", 1e8, a negative pitch)
        // would break the voices that play the note or could never be heard:
        // the note keeps its equal-tempered pitch, as for a missing value.
        const auto tuning = (float) numberAttribute (*child, "tuning", (double) note);
        tuningTable[note] = isTuningInRange (tuning) ? tuning : (float) note;
        ++note;
    }
}

} // namespace harlune
