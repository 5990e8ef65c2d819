#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <memory>

namespace harlune
{

/** One of the six per-voice tunings that imitate the trimmers of an analogue
    voice card. The raw values (0..1, centre 0.5) are what is stored and
    edited; the voices read only the derived offsets and factors. */
struct VoiceTuning
{
    float cutoff = 0.5f;
    float detune = 0.5f;
    float attack = 0.5f;
    float decay = 0.5f;
    float release = 0.5f;

    float cutoffOffset = 0.0f;
    float detuneOffset = 0.0f; // semitones
    float attackFactor = 1.0f;
    float decayFactor = 1.0f;
    float releaseFactor = 1.0f;

    void setCutoff (float raw) noexcept;
    void setDetune (float raw) noexcept;
    void setAttack (float raw) noexcept;
    void setDecay (float raw) noexcept;
    void setRelease (float raw) noexcept;

    /** Back to the centre position. */
    void reset() noexcept { *this = VoiceTuning(); }

    /** d = 2 raw - 1; d^3 / 2 gives a trim that is fine near the centre. */
    static float trim (float raw) noexcept
    {
        const float d = 2.0f * raw - 1.0f;
        return d * d * d * 0.5f;
    }
};

/** The six voice tunings; voice i uses entry i mod 6. */
class VoiceTuningList
{
public:
    static constexpr int count = 6;

    VoiceTuningList();

    VoiceTuning& operator[] (int index) noexcept { return *entries[(size_t) index]; }
    const VoiceTuning& operator[] (int index) const noexcept { return *entries[(size_t) index]; }

    /** The tuning of voice number voiceIndex. */
    VoiceTuning& forVoice (int voiceIndex) noexcept { return *entries[(size_t) (voiceIndex % count)]; }

    void resetAll() noexcept;

    /** A new "voicetunings" element with one "voicetuning" child per entry. */
    std::unique_ptr<juce::XmlElement> writeXml() const;

    /** Rewrites entries from the "voicetunings" child of programElement, if
        there is one; entries beyond its children keep their values. */
    void readXml (const juce::XmlElement& programElement) noexcept;

private:
    std::array<std::unique_ptr<VoiceTuning>, count> entries;
};

} // namespace harlune
