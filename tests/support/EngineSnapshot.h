/*
 * snapshot flattens a SynthEngine's state into a list of name and value pairs, with every value
 * widened to double. It draws on four sources: the engine's parameter block, the arpeggiator with
 * its clock, the LFO, and the engine's high-pass filter, chorus, voice manager and voice count.
 * The initializer list fixes the order, so two snapshots line up entry by entry. They can be
 * compared with the vector's own equality, or walked in step to report the first name whose value
 * differs.
 */
#pragma once

// Every engine value that the parameters set, by name, so that two engines
// (or one engine before and after a change) can be compared field by field.
// The sync factor counts only while the clock is synced: a free clock keeps
// whatever factor it had last.

#include "engine/SynthEngine.h"

#include <string>
#include <utility>
#include <vector>

namespace harlune::test
{

using Snapshot = std::vector<std::pair<std::string, double>>;

// Each bool becomes 1.0 or 0.0, so a toggled switch shows as a change of exactly 1 in its entry.
inline Snapshot snapshot (SynthEngine& engine)
{
    auto& p = engine.getParams();
    auto& arp = engine.getArpeggiator();
    // The clock is reached through the arpeggiator, so its tempo, sync state and increment are
    // read from it rather than from the engine.
    auto& clock = arp.getClock();
    auto& lfo = engine.getLfo();

    // Entries after midiLearn come from the engine's parts rather than from the parameter block. A
    // comparison therefore also covers whether a stored value reached the component that acts on
    // it. syncFactor is 0.0 for any free clock, so two free clocks compare equal whatever factor
    // each kept.
    return {
        { "masterVolume", p.masterVolume },
        { "cutoff", p.cutoff },
        { "resonance", p.resonance },
        { "filterLfoDepth", p.filterLfoDepth },
        { "filterEnvelopeDepth", p.filterEnvelopeDepth },
        { "dcoLfoDepth", p.dcoLfoDepth },
        { "attack", p.attack },
        { "decay", p.decay },
        { "sustain", p.sustain },
        { "release", p.release },
        { "arpRange", p.arpRange },
        { "arpMode", p.arpMode },
        { "arpRate", p.arpRate },
        { "arpSync", p.arpSync },
        { "arpEnabled", p.arpEnabled },
        { "lfoRate", p.lfoRate },
        { "lfoTriggerMode", p.lfoTriggerMode },
        { "lfoManualTriggerEnabled", p.lfoManualTriggerEnabled },
        { "lfoManualTriggerActive", p.lfoManualTriggerActive },
        { "lfoDelayTime", p.lfoDelayTime },
        { "lfoDelay", p.lfoDelay },
        { "sawEnabled", p.sawEnabled },
        { "pulseEnabled", p.pulseEnabled },
        { "subEnabled", p.subEnabled },
        { "pwmMode", p.pwmMode },
        { "pwmAmount", p.pwmAmount },
        { "subVolume", p.subVolume },
        { "noiseLevel", p.noiseLevel },
        { "filterEnvelopePositive", p.filterEnvelopePositive },
        { "keyboardFollow", p.keyboardFollow },
        { "velocityToEnvelope", p.velocityToEnvelope },
        { "velocityToVolume", p.velocityToVolume },
        { "bendToFilter", p.bendToFilter },
        { "bendRange", p.bendRange },
        { "portamentoPoly", p.portamentoPoly },
        { "portamentoMode", p.portamentoMode },
        { "portamentoIntensity", p.portamentoIntensity },
        { "vcaEnvelope", p.vcaEnvelope },
        { "octaveTranspose", p.octaveTranspose },
        { "fineTune", p.fineTune },
        { "voiceHold", p.voiceHold },
        { "midiClockSync", p.midiClockSync },
        { "midiTriggerArp16", p.midiTriggerArp16 },
        { "hostSync", p.hostSync },
        { "keyTranspose", p.keyTranspose },
        { "midiLearn", p.midiLearn },
        { "highPass", engine.getHighPass().coefficient },
        { "chorus1", engine.getChorus().isChorus1Enabled() },
        { "chorus2", engine.getChorus().isChorus2Enabled() },
        { "lfoWaveform", lfo.getWaveform() },
        { "lfoSign", lfo.getSign() },
        { "lfoRateHz", lfo.getRateHz() },
        { "lfoIncrement", lfo.getCore().getIncrement() },
        { "tempoFactor", clock.getTempoFactor() },
        { "syncFactor", clock.isSynced() ? clock.getSyncFactor() : 0.0 },
        { "clockSynced", clock.isSynced() },
        { "clockIncrement", clock.getIncrement() },
        { "externalSync", clock.isExternalSync() },
        { "specialMode", arp.getSpecialMode() },
        { "arpHold", arp.isHolding() },
        { "arpVoices", arp.getVoiceCount() },
        { "voiceCount", engine.getVoiceCount() },
        { "managerVoices", engine.getVoiceManager().getVoiceCount() },
    };
}

} // namespace harlune::test
