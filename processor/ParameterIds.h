#pragma once

#include <juce_core/juce_core.h>

// The identifiers of the 56 host parameters (index order) and the keys of the
// settings file. A parameter identifier is at once the id the host sees, the
// name under which the engine hears its changes, the id an editor control
// binds to and the XML attribute under which a program stores its value.

namespace ParameterIds
{
inline const juce::String modulation { "modulation" };
inline const juce::String dcolfovalue { "dcolfovalue" };
inline const juce::String dcopwmvalue { "dcopwmvalue" };
inline const juce::String dcopwmmode { "dcopwmmode" };
inline const juce::String dcopulseenabled { "dcopulseenabled" };
inline const juce::String dcosawenabled { "dcosawenabled" };
inline const juce::String dcosuboscenabled { "dcosuboscenabled" };
inline const juce::String dcosuboscvolume { "dcosuboscvolume" };
inline const juce::String dconoisevolume { "dconoisevolume" };
inline const juce::String hpfvalue { "hpfvalue" };
inline const juce::String filtercutoff { "filtercutoff" };
inline const juce::String filterresonance { "filterresonance" };
inline const juce::String filterenvelopemode { "filterenvelopemode" };
inline const juce::String filterenvelopevalue { "filterenvelopevalue" };
inline const juce::String filtermodulationvalue { "filtermodulationvalue" };
inline const juce::String filterkeyboardvalue { "filterkeyboardvalue" };
inline const juce::String volume { "volume" };
inline const juce::String masterfinetune { "masterfinetune" };
inline const juce::String octavetranspose { "octavetranspose" };
inline const juce::String vcamode { "vcamode" };
inline const juce::String adsrattack { "adsrattack" };
inline const juce::String adsrdecay { "adsrdecay" };
inline const juce::String adsrsustain { "adsrsustain" };
inline const juce::String adsrrelease { "adsrrelease" };
inline const juce::String lforate { "lforate" };
inline const juce::String lfodelaytime { "lfodelaytime" };
inline const juce::String lfotriggermode { "lfotriggermode" };
inline const juce::String lfomanualtriggerenabled { "lfomanualtriggerenabled" };
inline const juce::String lfomanualtriggeractive { "lfomanualtriggeractive" };
inline const juce::String lfowaveform { "lfowaveform" };
inline const juce::String chorus1enable { "chorus1enable" };
inline const juce::String chorus2enable { "chorus2enable" };
inline const juce::String arpenabled { "arpenabled" };
inline const juce::String arpsyncenabled { "arpsyncenabled" };
inline const juce::String arpmode { "arpmode" };
inline const juce::String arprange { "arprange" };
inline const juce::String arprate { "arprate" };
inline const juce::String arpnotloadsettings { "arpnotloadsettings" };
inline const juce::String controlvelocityvolume { "controlvelocityvolume" };
inline const juce::String controlvelocityenvelope { "controlvelocityenvelope" };
inline const juce::String controlbenderfilter { "controlbenderfilter" };
inline const juce::String controlbenderdco { "controlbenderdco" };
inline const juce::String portamentomode { "portamentomode" };
inline const juce::String portamentointensity { "portamentointensity" };
inline const juce::String midilearn { "midilearn" };
inline const juce::String panic { "panic" };
inline const juce::String voicehold { "voicehold" };
inline const juce::String miditriggerarp16sync { "miditriggerarp16sync" };
inline const juce::String midiclocksync { "midiclocksync" };
inline const juce::String hostsync { "hostsync" };
inline const juce::String maxpoly { "maxpoly" };
inline const juce::String keytranspose { "keytranspose" };
inline const juce::String arpsyncmode { "arpsyncmode" };
inline const juce::String arpspecialmode { "arpspecialmode" };
inline const juce::String lfoinverted { "lfoinverted" };
inline const juce::String portamentopoly { "portamentopoly" };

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
    modulation = 0,
    dcolfovalue,
    dcopwmvalue,
    dcopwmmode,
    dcopulseenabled,
    dcosawenabled,
    dcosuboscenabled,
    dcosuboscvolume,
    dconoisevolume,
    hpfvalue,
    filtercutoff,
    filterresonance,
    filterenvelopemode,
    filterenvelopevalue,
    filtermodulationvalue,
    filterkeyboardvalue,
    volume,
    masterfinetune,
    octavetranspose,
    vcamode,
    adsrattack,
    adsrdecay,
    adsrsustain,
    adsrrelease,
    lforate,
    lfodelaytime,
    lfotriggermode,
    lfomanualtriggerenabled,
    lfomanualtriggeractive,
    lfowaveform,
    chorus1enable,
    chorus2enable,
    arpenabled,
    arpsyncenabled,
    arpmode,
    arprange,
    arprate,
    arpnotloadsettings,
    controlvelocityvolume,
    controlvelocityenvelope,
    controlbenderfilter,
    controlbenderdco,
    portamentomode,
    portamentointensity,
    midilearn,
    panic,
    voicehold,
    miditriggerarp16sync,
    midiclocksync,
    hostsync,
    maxpoly,
    keytranspose,
    arpsyncmode,
    arpspecialmode,
    lfoinverted,
    portamentopoly,
    count
};
} // namespace ParameterIndex
