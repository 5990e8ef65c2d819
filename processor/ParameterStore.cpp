#include "processor/ParameterStore.h"

#include <cmath>

namespace harlune
{

namespace
{
    using ValueToText = juce::String (*) (float, int);

    struct ParameterRow
    {
        const juce::String& identifier;
        const char* displayName;
        float start;
        float end;
        float defaultValue;
        ValueToText valueToText;
        bool meta;
    };

    // Index order: a parameter's row number is its index in the host's list.
    const ParameterRow parameterTable[] = {
        { ParameterIds::modulation, "modulation", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::dcolfovalue, "dco lfo value", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::dcopwmvalue, "dco pwm value", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::dcopwmmode, "dco pwm mode", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::dcopulseenabled, "dco pulse enabled", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::dcosawenabled, "dco saw enabled", 0.0f, 1.0f, 1.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::dcosuboscenabled, "dco sub osc enabled", 0.0f, 1.0f, 1.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::dcosuboscvolume, "dco sub osc volume", 0.0f, 1.0f, 1.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::dconoisevolume, "dco noise volume", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::hpfvalue, "dco hp filter", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::filtercutoff, "filter cutoff", 0.0f, 1.0f, 1.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::filterresonance, "filter resonance", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::filterenvelopemode, "filter env mode", 0.0f, 1.0f, 1.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::filterenvelopevalue, "filter env", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::filtermodulationvalue, "filter modulation", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::filterkeyboardvalue, "filter keyboard", 0.0f, 1.0f, 1.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::volume, "master volume", 0.0f, 1.0f, 0.5f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::masterfinetune, "master fine tune", 0.0f, 1.0f, 0.5f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::octavetranspose, "master octave transpose", 0.0f, 1.0f, 0.5f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::vcamode, "vca mode", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::adsrattack, "attack", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::adsrdecay, "decay", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::adsrsustain, "sustain", 0.0f, 1.0f, 1.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::adsrrelease, "release", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::lforate, "lfo rate", 0.0f, 1.0f, 0.5f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::lfodelaytime, "lfo delay", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::lfotriggermode, "lfo trigger mode", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::lfomanualtriggerenabled, "lfo trigger enabled", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::lfomanualtriggeractive, "lfo trigger active", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::lfowaveform, "lfo waveform", 0.0f, 4.0f, 0.0f, &ParameterStore::lfoWaveformValueToText, false },
        { ParameterIds::chorus1enable, "chorus 1", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::chorus2enable, "chorus 2", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::arpenabled, "arp enabled", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::arpsyncenabled, "arp sync enabled", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::arpmode, "arp mode", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::arprange, "arp range", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::arprate, "arp rate", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::arpnotloadsettings, "arp locked", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::controlvelocityvolume, "control velocity volume", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::controlvelocityenvelope, "control velocity envelope", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::controlbenderfilter, "control pitch bend filter", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::controlbenderdco, "control pitch bend dco", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::portamentomode, "portamento mode", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::portamentointensity, "portamento intensity", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::midilearn, "midi learn", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::panic, "panic", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::voicehold, "voice hold", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::miditriggerarp16sync, "trigger arp by midi channel 16", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, true },
        { ParameterIds::midiclocksync, "clock sync", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, true },
        { ParameterIds::hostsync, "host sync", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, true },
        { ParameterIds::maxpoly, "max voices", 0.0f, 11.0f, 5.0f, &ParameterStore::maxPolyValueToText, false },
        { ParameterIds::keytranspose, "keytranspose", 0.0f, 24.0f, 12.0f, &ParameterStore::keyTransposeValueToText, false },
        { ParameterIds::arpsyncmode, "sync mode", 0.0f, 2.0f, 0.0f, &ParameterStore::arpSyncModeValueToText, false },
        { ParameterIds::arpspecialmode, "special mode", 0.0f, 3.0f, 0.0f, &ParameterStore::arpSpecialModeValueToText, false },
        { ParameterIds::lfoinverted, "lfo inverted", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
        { ParameterIds::portamentopoly, "portamento poly", 0.0f, 1.0f, 0.0f, &ParameterStore::defaultValueToText, false },
    };

    static_assert (std::size (parameterTable) == ParameterStore::numParameters);

    // floor(v + 0.5), kept inside the table for values the framework's range
    // clamping would never produce.
    int nearestIndex (float value, int numEntries)
    {
        return juce::jlimit (0, numEntries - 1, (int) std::floor (value + 0.5f));
    }

    template <size_t N>
    juce::String pick (const char* const (&texts)[N], float value)
    {
        return texts[nearestIndex (value, (int) N)];
    }
}

ParameterStore::ParameterStore (juce::AudioProcessor& owner)
    : processor (&owner)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    std::vector<Parameter*> created;

    for (const auto& row : parameterTable)
    {
        const auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                                    .withLabel ({})
                                    .withStringFromValueFunction (row.valueToText)
                                    .withAutomatable (true)
                                    .withDiscrete (false)
                                    .withBoolean (false)
                                    .withCategory (juce::AudioProcessorParameter::genericParameter)
                                    .withMeta (row.meta);

        auto parameter = std::make_unique<Parameter> (juce::ParameterID { row.identifier, 1 },
                                                      row.displayName,
                                                      juce::NormalisableRange<float> (row.start, row.end),
                                                      row.defaultValue,
                                                      attributes);
        created.push_back (parameter.get());
        layout.add (std::move (parameter));
    }

    tree = std::make_unique<juce::AudioProcessorValueTreeState> (owner, nullptr, "MyValueTree", std::move (layout));

    for (auto* parameter : created)
    {
        parametersById.set (parameter->getParameterID(), parameter);
        parametersByIndex.set (parameter->getParameterIndex(), parameter);
    }

    clearControllerMap();
    programName = "Startup";
}

ParameterStore::~ParameterStore() = default;

float ParameterStore::getParameterValue (const juce::String& identifier) const
{
    auto* parameter = parametersById[identifier];
    return parameter != nullptr ? static_cast<const juce::AudioProcessorParameter*> (parameter)->getValue() : 0.0f;
}

juce::String ParameterStore::getProgramName() const
{
    const juce::ScopedLock sl (programLock);
    return programName;
}

void ParameterStore::setProgramName (const juce::String& name)
{
    const juce::ScopedLock sl (programLock);
    programName = name;
}

juce::String ParameterStore::getProgramPath() const
{
    const juce::ScopedLock sl (programLock);
    return programPath;
}

void ParameterStore::setProgramPath (const juce::String& path)
{
    const juce::ScopedLock sl (programLock);
    programPath = path;
}

void ParameterStore::clearControllerMap() noexcept
{
    for (auto& entry : controllerMap)
        entry.store (0, std::memory_order_relaxed);
}

juce::String ParameterStore::defaultValueToText (float value, int)
{
    return juce::String (value, 2);
}

juce::String ParameterStore::lfoWaveformName (float value)
{
    static const char* const names[] { "SINE", "TRIANGLE", "SAW", "REC", "RND" };
    return pick (names, value);
}

juce::String ParameterStore::maxPolyName (float value)
{
    return juce::String (nearestIndex (value, 12) + 1);
}

juce::String ParameterStore::keyTransposeName (float value)
{
    // Truncated down, not rounded: 11.9 is "-1".
    return juce::String (juce::jlimit (-12, 12, (int) std::floor (value) - 12));
}

juce::String ParameterStore::arpSyncModeName (float value)
{
    static const char* const names[] { "-", "T", "." };
    return pick (names, value);
}

juce::String ParameterStore::arpSpecialModeName (float value)
{
    static const char* const names[] { "NORMAL", "AS PLAYED", "RANDOM", "U & D II" };
    return pick (names, value);
}

juce::String ParameterStore::lfoWaveformValueToText (float value, int) { return lfoWaveformName (value); }
juce::String ParameterStore::maxPolyValueToText (float value, int) { return maxPolyName (value); }
juce::String ParameterStore::keyTransposeValueToText (float value, int) { return keyTransposeName (value); }
juce::String ParameterStore::arpSyncModeValueToText (float value, int) { return arpSyncModeName (value); }
juce::String ParameterStore::arpSpecialModeValueToText (float value, int) { return arpSpecialModeName (value); }

} // namespace harlune
