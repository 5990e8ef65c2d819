#include "processor/TuningFile.h"

#include "processor/OutsideFile.h"

namespace harlune
{

TuningTable parseTunText (const juce::String& text)
{
    TuningTable table;
    for (int note = 0; note < (int) table.size(); ++note)
        table[(size_t) note] = (float) note;

    juce::String section;
    if (const int exact = text.indexOf ("[Exact Tuning]"); exact >= 0)
        section = text.substring (exact + 14);
    else if (const int plain = text.indexOf ("[Tuning]"); plain >= 0)
        section = text.substring (plain + 8);
    else
        return table;

    if (const int nextSection = section.indexOf ("["); nextSection >= 0)
        section = section.substring (0, nextSection);

    juce::StringArray lines;
    lines.addTokens (section, "\n", {});

    for (auto line : lines)
    {
        line = line.trim();
        if (line.startsWith (";") || ! line.startsWith ("note"))
            continue;

        juce::StringArray parts;
        parts.addTokens (line.replace ("note", {}).trim(), "=", {});
        if (parts.size() < 2)
            continue;

        const int note = parts[0].getIntValue();
        const float semitones = (float) parts[1].getDoubleValue() / 100.0f;

        // Negative pitches, pitches beyond the table's range and values that
        // are no number are skipped, like notes outside 0..127.
        if (note >= 0 && note < (int) table.size() && SynthParams::isTuningInRange (semitones))
            table[(size_t) note] = semitones;
    }

    return table;
}

void loadTunFile (const juce::File& file, SynthParams* params, const juce::CriticalSection& renderLock)
{
    const auto table = parseTunText (readOutsideTextFile (file, maxTuningFileBytes).value_or (juce::String()));

    const juce::ScopedLock sl (renderLock);
    std::copy (table.begin(), table.end(), params->tuningTable);
}

} // namespace harlune
