#pragma once

#include <juce_core/juce_core.h>

// The 56 host parameters and, below them, the keys of the settings file.
//
// The parameters, one row each, in index order: a row's position is the
// parameter's index in the host's list, which VST 2.4 hosts store with their
// automation and the MIDI-learn map stores with its bindings, so a new row goes
// at the end and no row moves. The identifier constants, the index enum and
// the parameter store's table are all generated from this one list.
//
// Columns: identifier (at once the id the host sees, the name under which the
// engine hears its changes, the id an editor control binds to and the XML
// attribute under which a program stores its value), display name, range
// start and end, default (in the range), the ParameterStore function that
// writes the value as text, and whether the host should treat the parameter
// as a meta parameter (one that changes others).
//
// clang-format off
#define HARLUNE_PARAMETERS(X) \
    X (modulation,              "modulation",                     0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (dcolfovalue,             "dco lfo value",                  0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (dcopwmvalue,             "dco pwm value",                  0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (dcopwmmode,              "dco pwm mode",                   0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (dcopulseenabled,         "dco pulse enabled",              0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (dcosawenabled,           "dco saw enabled",                0.0f, 1.0f,  1.0f,  defaultValueToText,  false) \
    X (dcosuboscenabled,        "dco sub osc enabled",            0.0f, 1.0f,  1.0f,  defaultValueToText,  false) \
    X (dcosuboscvolume,         "dco sub osc volume",             0.0f, 1.0f,  1.0f,  defaultValueToText,  false) \
    X (dconoisevolume,          "dco noise volume",               0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (hpfvalue,                "dco hp filter",                  0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (filtercutoff,            "filter cutoff",                  0.0f, 1.0f,  1.0f,  defaultValueToText,  false) \
    X (filterresonance,         "filter resonance",               0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (filterenvelopemode,      "filter env mode",                0.0f, 1.0f,  1.0f,  defaultValueToText,  false) \
    X (filterenvelopevalue,     "filter env",                     0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (filtermodulationvalue,   "filter modulation",              0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (filterkeyboardvalue,     "filter keyboard",                0.0f, 1.0f,  1.0f,  defaultValueToText,  false) \
    X (volume,                  "master volume",                  0.0f, 1.0f,  0.5f,  defaultValueToText,  false) \
    X (masterfinetune,          "master fine tune",               0.0f, 1.0f,  0.5f,  defaultValueToText,  false) \
    X (octavetranspose,         "master octave transpose",        0.0f, 1.0f,  0.5f,  defaultValueToText,  false) \
    X (vcamode,                 "vca mode",                       0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (adsrattack,              "attack",                         0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (adsrdecay,               "decay",                          0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (adsrsustain,             "sustain",                        0.0f, 1.0f,  1.0f,  defaultValueToText,  false) \
    X (adsrrelease,             "release",                        0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (lforate,                 "lfo rate",                       0.0f, 1.0f,  0.5f,  defaultValueToText,  false) \
    X (lfodelaytime,            "lfo delay",                      0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (lfotriggermode,          "lfo trigger mode",               0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (lfomanualtriggerenabled, "lfo trigger enabled",            0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (lfomanualtriggeractive,  "lfo trigger active",             0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (lfowaveform,             "lfo waveform",                   0.0f, 4.0f,  0.0f,  lfoWaveformName,     false) \
    X (chorus1enable,           "chorus 1",                       0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (chorus2enable,           "chorus 2",                       0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (arpenabled,              "arp enabled",                    0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (arpsyncenabled,          "arp sync enabled",               0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (arpmode,                 "arp mode",                       0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (arprange,                "arp range",                      0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (arprate,                 "arp rate",                       0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (arpnotloadsettings,      "arp locked",                     0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (controlvelocityvolume,   "control velocity volume",        0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (controlvelocityenvelope, "control velocity envelope",      0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (controlbenderfilter,     "control pitch bend filter",      0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (controlbenderdco,        "control pitch bend dco",         0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (portamentomode,          "portamento mode",                0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (portamentointensity,     "portamento intensity",           0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (midilearn,               "midi learn",                     0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (panic,                   "panic",                          0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (voicehold,               "voice hold",                     0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (miditriggerarp16sync,    "trigger arp by midi channel 16", 0.0f, 1.0f,  0.0f,  defaultValueToText,  true)  \
    X (midiclocksync,           "clock sync",                     0.0f, 1.0f,  0.0f,  defaultValueToText,  true)  \
    X (hostsync,                "host sync",                      0.0f, 1.0f,  0.0f,  defaultValueToText,  true)  \
    X (maxpoly,                 "max voices",                     0.0f, 11.0f, 5.0f,  maxPolyName,         false) \
    X (keytranspose,            "keytranspose",                   0.0f, 24.0f, 12.0f, keyTransposeName,    false) \
    X (arpsyncmode,             "sync mode",                      0.0f, 2.0f,  0.0f,  arpSyncModeName,     false) \
    X (arpspecialmode,          "special mode",                   0.0f, 3.0f,  0.0f,  arpSpecialModeName,  false) \
    X (lfoinverted,             "lfo inverted",                   0.0f, 1.0f,  0.0f,  defaultValueToText,  false) \
    X (portamentopoly,          "portamento poly",                0.0f, 1.0f,  0.0f,  defaultValueToText,  false)
// clang-format on

namespace ParameterIds
{
#define HARLUNE_PARAMETER_ID(identifier, ...) inline const juce::String identifier { #identifier };
HARLUNE_PARAMETERS (HARLUNE_PARAMETER_ID)
#undef HARLUNE_PARAMETER_ID

// Settings keys.
inline const juce::String midiprogramchangedisabled { "midiprogramchangedisabled" };
inline const juce::String midioutputdisabled { "midioutputdisabled" };
inline const juce::String presetDirectory { "presetDirectory" };
inline const juce::String scale { "scale" };
inline const juce::String tuningDirectory { "tuningDirectory" };
} // namespace ParameterIds

/** The parameters' positions in the host's list (their indices). */
namespace ParameterIndex
{
enum : int
{
#define HARLUNE_PARAMETER_INDEX(identifier, ...) identifier,
    HARLUNE_PARAMETERS (HARLUNE_PARAMETER_INDEX) // one enumerator per row
#undef HARLUNE_PARAMETER_INDEX
    count
};
} // namespace ParameterIndex
