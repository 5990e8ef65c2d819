#include "processor/TuningFile.h"

#include "engine/NumberText.h"
#include "processor/OutsideFile.h"

#include <optional>

namespace harlune
{

namespace
{
    /** Whether a value starts with a number, after any white space: a sign
        or none, then a digit, or a '.' and a digit. Whatever follows the
        number is tolerated ("6900.0 cents"). The framework reads text that
        is no number as 0, which would tune a note to pitch 0 (8 Hz). */
    bool startsWithNumber (const juce::String& text)
    {
        auto c = text.getCharPointer().findEndOfWhitespace();
        if (*c == '+' || *c == '-')
            ++c;
        if (*c == '.')
            ++c;
        return c.isDigit();
    }

    /** The note number text starts with, after any white space: a sign or
        none, then digits; text after it is tolerated. None when the text
        starts with no number or the number as written names no note of the
        table: read as an int, a number past the integer range would wrap
        onto a real note. */
    std::optional<int> noteNumberOf (const juce::String& text, int numNotes)
    {
        auto c = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *c == '-';
        if (*c == '+' || *c == '-')
            ++c;
        if (! c.isDigit())
            return std::nullopt;

        int note = 0;
        for (; c.isDigit(); ++c)
        {
            note = note * 10 + (int) (*c - '0');
            if (note >= numNotes)
                return std::nullopt;
        }

        if (negative && note != 0)
            return std::nullopt;
        return note;
    }
}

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

    // CR, LF and CRLF all end a line: files from classic Mac OS use CR.
    juce::StringArray lines;
    lines.addLines (section);

    for (auto line : lines)
    {
        line = line.trim();
        if (line.startsWith (";") || ! line.startsWith ("note"))
            continue;

        juce::StringArray parts;
        parts.addTokens (line.replace ("note", {}).trim(), "=", {});
        // A value whose exponent the framework's parser cannot take is no
        // number either.
        if (parts.size() < 2 || ! startsWithNumber (parts[1]) || ! canParseNumber (parts[1]))
            continue;

        const auto note = noteNumberOf (parts[0], (int) table.size());
        const float semitones = (float) readNumber (parts[1]) / 100.0f;

        // Negative pitches, pitches beyond the table's range and values that
        // are no finite number are skipped, like notes outside 0..127.
        if (note.has_value() && SynthParams::isTuningInRange (semitones))
            table[(size_t) *note] = semitones;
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
