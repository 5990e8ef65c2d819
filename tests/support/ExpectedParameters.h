/*
 * Each entry gives a parameter's id, display name, top of range and default, so a test can walk
 * the array beside a processor's parameter list and compare position by position. Most parameters
 * are switches or knobs running from 0 to 1. Five have wider ranges: lfowaveform to 4, maxpoly to
 * 11, keytranspose to 24, arpsyncmode to 2 and arpspecialmode to 3.
 */
#pragma once

// The 56 host parameters as a host must see them, in index order: what the
// tests of the parameter table and of the built plug-ins check against.

namespace harlune::test
{

struct ExpectedParameter
{
    // The lookup key, all lower case without spaces, such as dcosuboscvolume.
    const char* id;
    // Display text, which may differ from the id in more than spacing: filterenvelopemode is shown
    // as filter env mode.
    const char* name;
    float end;          // every range starts at 0
    // Not normalised: maxpoly defaults to 5 on its 0 to 11 range, and keytranspose to 12, the
    // middle of 0 to 24.
    float defaultValue; // in the parameter's own range
};

// inline constexpr gives every test file that includes this header the same single array, and
// std::size of it yields the parameter count.
inline constexpr ExpectedParameter expectedParameters[] = {
    { "modulation", "modulation", 1, 0 },
    { "dcolfovalue", "dco lfo value", 1, 0 },
    { "dcopwmvalue", "dco pwm value", 1, 0 },
    { "dcopwmmode", "dco pwm mode", 1, 0 },
    { "dcopulseenabled", "dco pulse enabled", 1, 0 },
    { "dcosawenabled", "dco saw enabled", 1, 1 },
    { "dcosuboscenabled", "dco sub osc enabled", 1, 1 },
    { "dcosuboscvolume", "dco sub osc volume", 1, 1 },
    { "dconoisevolume", "dco noise volume", 1, 0 },
    { "hpfvalue", "dco hp filter", 1, 0 },
    { "filtercutoff", "filter cutoff", 1, 1 },
    { "filterresonance", "filter resonance", 1, 0 },
    { "filterenvelopemode", "filter env mode", 1, 1 },
    { "filterenvelopevalue", "filter env", 1, 0 },
    { "filtermodulationvalue", "filter modulation", 1, 0 },
    { "filterkeyboardvalue", "filter keyboard", 1, 1 },
    { "volume", "master volume", 1, 0.5f },
    { "masterfinetune", "master fine tune", 1, 0.5f },
    { "octavetranspose", "master octave transpose", 1, 0.5f },
    { "vcamode", "vca mode", 1, 0 },
    { "adsrattack", "attack", 1, 0 },
    { "adsrdecay", "decay", 1, 0 },
    { "adsrsustain", "sustain", 1, 1 },
    { "adsrrelease", "release", 1, 0 },
    { "lforate", "lfo rate", 1, 0.5f },
    { "lfodelaytime", "lfo delay", 1, 0 },
    { "lfotriggermode", "lfo trigger mode", 1, 0 },
    { "lfomanualtriggerenabled", "lfo trigger enabled", 1, 0 },
    { "lfomanualtriggeractive", "lfo trigger active", 1, 0 },
    { "lfowaveform", "lfo waveform", 4, 0 },
    { "chorus1enable", "chorus 1", 1, 0 },
    { "chorus2enable", "chorus 2", 1, 0 },
    { "arpenabled", "arp enabled", 1, 0 },
    { "arpsyncenabled", "arp sync enabled", 1, 0 },
    { "arpmode", "arp mode", 1, 0 },
    { "arprange", "arp range", 1, 0 },
    { "arprate", "arp rate", 1, 0 },
    { "arpnotloadsettings", "arp locked", 1, 0 },
    { "controlvelocityvolume", "control velocity volume", 1, 0 },
    { "controlvelocityenvelope", "control velocity envelope", 1, 0 },
    { "controlbenderfilter", "control pitch bend filter", 1, 0 },
    { "controlbenderdco", "control pitch bend dco", 1, 0 },
    { "portamentomode", "portamento mode", 1, 0 },
    { "portamentointensity", "portamento intensity", 1, 0 },
    { "midilearn", "midi learn", 1, 0 },
    { "panic", "panic", 1, 0 },
    { "voicehold", "voice hold", 1, 0 },
    { "miditriggerarp16sync", "trigger arp by midi channel 16", 1, 0 },
    { "midiclocksync", "clock sync", 1, 0 },
    { "hostsync", "host sync", 1, 0 },
    { "maxpoly", "max voices", 11, 5 },
    { "keytranspose", "keytranspose", 24, 12 },
    { "arpsyncmode", "sync mode", 2, 0 },
    { "arpspecialmode", "special mode", 3, 0 },
    { "lfoinverted", "lfo inverted", 1, 0 },
    { "portamentopoly", "portamento poly", 1, 0 },
};

} // namespace harlune::test
