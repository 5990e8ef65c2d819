/*
 * Holds each voice's five trimmer settings as raw values next to values derived from them, and
 * writes and reads the raw ones as XML. Each setter stores the raw value and recomputes its
 * derived value in the same call, so the two stay in step. The list owns one heap-allocated entry
 * per voice, built in its constructor.
 */
#include "engine/VoiceTuning.h"

#include "engine/NumberText.h"

#include <cmath>

namespace harlune
{

void VoiceTuning::setCutoff (float raw) noexcept
{
    cutoff = raw;
    cutoffOffset = trim (raw);
}

void VoiceTuning::setDetune (float raw) noexcept
{
    detune = raw;
    detuneOffset = trim (raw);
}

void VoiceTuning::setAttack (float raw) noexcept
{
    attack = raw;
    attackFactor = trim (raw) + 1.0f;
}

void VoiceTuning::setDecay (float raw) noexcept
{
    decay = raw;
    decayFactor = trim (raw) + 1.0f;
}

void VoiceTuning::setRelease (float raw) noexcept
{
    release = raw;
    releaseFactor = trim (raw) + 1.0f;
}

VoiceTuningList::VoiceTuningList()
{
    for (auto& entry : entries)
        entry = std::make_unique<VoiceTuning>();
}

void VoiceTuningList::resetAll() noexcept
{
    for (auto& entry : entries)
        entry->reset();
}

std::unique_ptr<juce::XmlElement> VoiceTuningList::writeXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("voicetunings");

    for (auto& entry : entries)
    {
        auto* child = element->createNewChildElement ("voicetuning");
        // Only raw values are saved; readXml rebuilds the derived ones through the setters.
        child->setAttribute ("cutoff", (double) entry->cutoff);
        child->setAttribute ("detune", (double) entry->detune);
        child->setAttribute ("attack", (double) entry->attack);
        child->setAttribute ("decay", (double) entry->decay);
        child->setAttribute ("release", (double) entry->release);
    }

    return element;
}

void VoiceTuningList::readXml (const juce::XmlElement& programElement) noexcept
{
    const auto* list = programElement.getChildByName ("voicetunings");
    // A program without the element leaves every tuning as it was.
    if (list == nullptr)
        return;

    // Children are matched to entries by position: children beyond count are ignored, and entries
    // without a child keep their values.
    int index = 0;
    for (const auto* child : list->getChildIterator())
    {
        if (index >= count)
            break;

        // The trimmers turn from 0 to 1. A stored value beyond that (or no
        // number at all, "nan") would give a voice an unbounded offset, so it
        // is held to the trimmer's travel, and "nan" reads as the centre.
        const auto raw = [child] (const char* name)
        {
            const auto value = (float) numberAttribute (*child, name, 0.5);
            return std::isnan (value) ? 0.5f : juce::jlimit (0.0f, 1.0f, value);
        };

        auto& entry = *entries[(size_t) index++];
        entry.setCutoff (raw ("cutoff"));
        entry.setDetune (raw ("detune"));
        entry.setAttack (raw ("attack"));
        entry.setDecay (raw ("decay"));
        entry.setRelease (raw ("release"));
    }
}

} // namespace harlune
