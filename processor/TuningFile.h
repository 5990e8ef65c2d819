#pragma once

#include "engine/SynthParams.h"

#include <array>

namespace harlune
{

using TuningTable = std::array<float, SynthParams::tuningTableSize>;

/** The tuning table a .tun text describes: the note lines ("note n=cents")
    of its "[Exact Tuning]" section, or else of its "[Tuning]" section, over
    an equal-tempered table. Pitches outside SynthParams' tuning range are
    skipped, and anything else in the text is ignored. */
TuningTable parseTunText (const juce::String& text);

/** Imports a .tun file into the parameter block's tuning table; a missing or
    unreadable file, one that is no regular file or is larger than
    maxTuningFileBytes, or one without a tuning section, gives equal
    temperament. The file is read first; the table is then replaced under
    renderLock, so a voice starting a note never sees it half written. */
void loadTunFile (const juce::File& file, SynthParams* params, const juce::CriticalSection& renderLock);

} // namespace harlune
