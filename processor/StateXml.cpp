/*
 * Moves the instrument's state to and from XML attributes. writeProgram stores the program path,
 * the name and each ranged parameter's normalised value under its parameter ID. restoreProgram
 * reads them back through the fixed restoreRules table, in table order, and then forces two
 * trigger parameters off. The controller map travels as one `map` child per bound controller,
 * where an entry of 0 means unbound. Every restored value goes through setNormalised, so listeners
 * hear of each change.
 */
#include "processor/StateXml.h"

#include "engine/NumberText.h"

#include <cmath>

namespace harlune
{

namespace
{
    // One restored parameter: the value it takes when the program element has no attribute for it,
    // and whether arpnotloadsettings protects it.
    struct RestoreRule
    {
        const juce::String& identifier;
        float valueWhenAbsent;
        bool arpeggiatorSetting; // kept while arpnotloadsettings is on
    };

    // In the order they are applied. modulation, arpnotloadsettings and
    // midilearn are never restored; lfomanualtriggeractive and panic always
    // come back off (below).
    const RestoreRule restoreRules[] = {
        { ParameterIds::dcolfovalue, 0.0f, false },
        { ParameterIds::dcopwmvalue, 0.0f, false },
        { ParameterIds::dcopwmmode, 0.0f, false },
        { ParameterIds::dcopulseenabled, 0.0f, false },
        { ParameterIds::dcosawenabled, 0.0f, false },
        { ParameterIds::dcosuboscenabled, 0.0f, false },
        { ParameterIds::dcosuboscvolume, 0.0f, false },
        { ParameterIds::dconoisevolume, 0.0f, false },
        { ParameterIds::hpfvalue, 0.0f, false },
        { ParameterIds::filtercutoff, 1.0f, false },
        { ParameterIds::filterresonance, 0.0f, false },
        { ParameterIds::filterenvelopemode, 0.0f, false },
        { ParameterIds::filterenvelopevalue, 0.0f, false },
        { ParameterIds::filtermodulationvalue, 0.0f, false },
        { ParameterIds::filterkeyboardvalue, 0.0f, false },
        { ParameterIds::volume, 0.5f, false },
        { ParameterIds::masterfinetune, 0.5f, false },
        { ParameterIds::octavetranspose, 0.5f, false },
        { ParameterIds::vcamode, 0.0f, false },
        { ParameterIds::adsrattack, 0.0f, false },
        { ParameterIds::adsrdecay, 0.0f, false },
        { ParameterIds::adsrsustain, 0.0f, false },
        { ParameterIds::adsrrelease, 0.0f, false },
        { ParameterIds::lforate, 0.0f, false },
        { ParameterIds::lfodelaytime, 0.0f, false },
        { ParameterIds::lfotriggermode, 0.0f, false },
        { ParameterIds::lfowaveform, 0.0f, false },
        { ParameterIds::lfoinverted, 0.0f, false },
        { ParameterIds::chorus1enable, 0.0f, false },
        { ParameterIds::chorus2enable, 0.0f, false },
        { ParameterIds::controlvelocityvolume, 0.0f, false },
        { ParameterIds::controlvelocityenvelope, 0.0f, false },
        { ParameterIds::controlbenderfilter, 0.0f, false },
        { ParameterIds::controlbenderdco, 0.0f, false },
        { ParameterIds::portamentointensity, 0.0f, false },
        { ParameterIds::portamentomode, 0.0f, false },
        { ParameterIds::portamentopoly, 0.0f, false },
        { ParameterIds::arpenabled, 0.0f, true },
        { ParameterIds::arpsyncenabled, 0.0f, true },
        { ParameterIds::arpmode, 0.0f, true },
        { ParameterIds::arprange, 0.0f, true },
        { ParameterIds::arprate, 0.5f, true },
        { ParameterIds::arpsyncmode, 0.0f, true },
        { ParameterIds::voicehold, 0.0f, true },
        { ParameterIds::miditriggerarp16sync, 0.0f, true },
        { ParameterIds::midiclocksync, 0.0f, true },
        { ParameterIds::hostsync, 0.0f, true },
        { ParameterIds::arpspecialmode, 0.0f, true },
        { ParameterIds::maxpoly, 0.45f, false },
        { ParameterIds::keytranspose, 0.5f, false },
        { ParameterIds::lfomanualtriggerenabled, 0.0f, false },
    };

    // An identifier that yields no parameter is skipped. setValue alone would not tell listeners,
    // so the value-changed message is sent explicitly.
    void setNormalised (ParameterStore& store, const juce::String& identifier, float value)
    {
        if (juce::AudioProcessorParameter* parameter = store.parametersById[identifier])
        {
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
        }
    }
}

void writeProgram (juce::XmlElement& program, ParameterStore& store)
{
    program.setAttribute ("path", store.getProgramPath());
    program.setAttribute ("programname", store.getProgramName());

    // Only ranged parameters carry an ID to name the attribute; any other parameter is not
    // written.
    for (auto* parameter : store.processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            program.setAttribute (ranged->getParameterID(), (double) parameter->getValue());
}

void restoreProgram (const juce::XmlElement& program, ParameterStore& store, float version)
{
    if (! program.hasTagName ("program"))
        return;

    store.setProgramName (program.getStringAttribute ("programname", "Not Saved"));
    // A path the store already holds wins over the one in the element.
    if (store.getProgramPath().isEmpty())
        store.setProgramPath (program.getStringAttribute ("path"));

    // The lock counts as on from a normalised 0.5 upward.
    const bool arpeggiatorLocked = store.getParameterValue (ParameterIds::arpnotloadsettings) >= 0.5f;

    for (const auto& rule : restoreRules)
    {
        // A protected setting keeps its current value rather than falling back to valueWhenAbsent.
        if (rule.arpeggiatorSetting && arpeggiatorLocked)
            continue;

        // The framework reads "nan" as a number; like any other text that is
        // no number it gives 0. (Infinite values are held to 0..1 by the
        // parameter itself.)
        const auto read = [&program, &rule] (float valueWhenAbsent)
        {
            const auto v = (float) numberAttribute (program, rule.identifier, (double) valueWhenAbsent);
            return std::isnan (v) ? 0.0f : v;
        };

        // Normally the attribute's value is used as read, or the rule's fallback when the
        // attribute is absent.
        float value = read (rule.valueWhenAbsent);

        // Before version 1.1 the special mode was a three-position switch.
        // Values beyond -1..2 give the same clamped mode and must not
        // overflow the conversion to int.
        if (rule.identifier == ParameterIds::arpspecialmode && version < 1.1f)
        {
            // The old switch value is scaled onto thirds and rounded. For example, an old value of
            // 0.5 gives floor(1.5) = 1, so 1/3, and 1 gives floor(2.5) = 2, so 2/3.
            const float old = juce::jlimit (-1.0f, 2.0f, read (0.0f));
            value = (float) (int) std::floor (2.0f * old + 0.5f) / 3.0f;
        }

        setNormalised (store, rule.identifier, value);
    }

    // These are reset after the loop, so no program can leave them on.
    setNormalised (store, ParameterIds::lfomanualtriggeractive, 0.0f);
    setNormalised (store, ParameterIds::panic, 0.0f);
}

void writeMidiMapXml (juce::XmlElement& root, ParameterStore& store)
{
    auto* map = root.createNewChildElement ("midimap");

    for (int controller = 0; controller < ParameterStore::controllerMapSize; ++controller)
    {
        // A nonzero entry is the index of the bound parameter. Controllers holding 0 get no
        // element, so the map written holds only bindings.
        if (const int index = store.controllerMap[(size_t) controller].load(); index != 0)
        {
            auto* binding = map->createNewChildElement ("map");
            binding->setAttribute ("param", index);
            binding->setAttribute ("controllernumber", controller);
        }
    }
}

void readMidiMapXml (const juce::XmlElement& root, ParameterStore& store)
{
    const auto* map = root.getChildByName ("midimap");
    if (map == nullptr)
        return;

    for (const auto* binding : map->getChildIterator())
    {
        // A binding without a controller number is ignored. A missing `param` reads as 0, which
        // clears that controller's binding instead of being skipped.
        if (! binding->hasAttribute ("controllernumber"))
            continue;

        // Controller 6 (data entry) is never bound from a file.
        const int controller = readInteger (binding->getStringAttribute ("controllernumber"));
        // Controller 0 and numbers past the map's size are ignored, as well as 6, so a file cannot
        // write outside controllerMap.
        if (controller >= 1 && controller < ParameterStore::controllerMapSize && controller != 6)
            store.controllerMap[(size_t) controller] = integerAttribute (*binding, "param", 0);
    }
}

} // namespace harlune
