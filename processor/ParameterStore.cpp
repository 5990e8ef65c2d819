/*
 * Builds the processor's parameters from the rows that HARLUNE_PARAMETERS expands into, hands them
 * to a value tree state, and indexes them by identifier and by host index. Each row's text
 * function is adapted to the framework's (float, int) signature. The choice-name functions round
 * or floor the plain value into a table index, clamping NaN and out-of-range values first. The
 * constructor fills the index maps only after the tree exists, because a parameter's host index is
 * set once the tree has added it to the processor.
 */
#include "processor/ParameterStore.h"

#include "engine/NumberText.h"

#include <cmath>
#include <type_traits>

namespace harlune
{

namespace
{
    using ValueToText = juce::String (*) (float, int);

    // The framework asks for a value text of at most a given length; the
    // names are short and always given whole.
    template <auto text>
    constexpr ValueToText asValueToText()
    {
        // Functions that already take (float, int) pass through unchanged; one-argument name
        // functions are wrapped in a captureless lambda that ignores the length, so it still
        // converts to a plain function pointer.
        if constexpr (std::is_invocable_v<decltype (text), float, int>)
            return text;
        else
            return [] (float value, int)
            { return text (value); };
    }

    struct ParameterRow
    {
        // Held by reference to the ParameterIds string rather than copied.
        const juce::String& identifier;
        const char* displayName;
        float start;
        float end;
        float defaultValue;
        ValueToText valueToText;
        bool meta;
    };

    const ParameterRow parameterTable[] = {
#define HARLUNE_PARAMETER_ROW(identifier, displayName, start, end, defaultValue, text, meta) \
    { ParameterIds::identifier, displayName, start, end, defaultValue, asValueToText<&ParameterStore::text>(), meta },
        HARLUNE_PARAMETERS (HARLUNE_PARAMETER_ROW)
#undef HARLUNE_PARAMETER_ROW
    };

    // floor(value) kept within lowest..highest. The framework clamps a value
    // into the parameter's range, but a NaN from the host passes every clamp,
    // and converting it (or a float beyond an int's range) to an int is
    // undefined: the value is kept within the range as a float first, a NaN
    // at its start.
    int floorWithin (float value, int lowest, int highest)
    {
        // Written as a negated comparison so that NaN also fails the test and maps to lowest:
        // floorWithin (NaN, 0, 4) gives 0, as does -3.
        if (! (value > (float) lowest))
            return lowest;
        if (value >= (float) highest)
            return highest;
        return (int) std::floor (value);
    }

    // floor(v + 0.5), kept inside the table.
    int nearestIndex (float value, int numEntries)
    {
        // With 5 entries, 2.4 gives floor (2.9) = 2, 2.5 gives 3, and 7.0 is clamped to 4.
        return floorWithin (value + 0.5f, 0, numEntries - 1);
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
        // Every parameter is continuous and automatable; only meta differs between rows, and
        // values typed in are parsed by readNumber.
        const auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                                    .withLabel ({})
                                    .withStringFromValueFunction (row.valueToText)
                                    .withValueFromStringFunction ([] (const juce::String& text)
                                                                  { return (float) readNumber (text); })
                                    .withAutomatable (true)
                                    .withDiscrete (false)
                                    .withBoolean (false)
                                    .withCategory (juce::AudioProcessorParameter::genericParameter)
                                    .withMeta (row.meta);

        // The range is linear with no step, and every ID carries version hint 1.
        auto parameter = std::make_unique<Parameter> (juce::ParameterID { row.identifier, 1 },
                                                      row.displayName,
                                                      juce::NormalisableRange<float> (row.start, row.end),
                                                      row.defaultValue,
                                                      attributes);
        // The raw pointer is taken before ownership moves into the layout; the tree then owns the
        // parameter for as long as the store holds the tree.
        created.push_back (parameter.get());
        layout.add (std::move (parameter));
    }

    // There is no undo manager; the string names the root ValueTree type in saved state.
    tree = std::make_unique<juce::AudioProcessorValueTreeState> (owner, nullptr, "MyValueTree", std::move (layout));

    for (auto* parameter : created)
    {
        parametersById.set (parameter->getParameterID(), parameter);
        parametersByIndex.set (parameter->getParameterIndex(), parameter);
    }

    // An entry of 0 means unbound, so every controller starts unbound.
    clearControllerMap();
    programName = "Startup";
}

ParameterStore::~ParameterStore() = default;

float ParameterStore::getParameterValue (const juce::String& identifier) const
{
    auto* parameter = parametersById[identifier];
    // An unknown identifier reads as 0.0 instead of failing; the base-class getValue gives the
    // normalised 0..1 value.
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
    // Two decimals regardless of the requested maximum length, e.g. 0.5 shows "0.50".
    return juce::String (value, 2);
}

juce::String ParameterStore::lfoWaveformName (float value)
{
    static const char* const names[] { "SINE", "TRIANGLE", "SAW", "REC", "RND" };
    return pick (names, value);
}

juce::String ParameterStore::maxPolyName (float value)
{
    // Values 0..11 round to an index shown one higher, e.g. 3.6 rounds to 4 and shows "5".
    return juce::String (nearestIndex (value, 12) + 1);
}

juce::String ParameterStore::keyTransposeName (float value)
{
    // Truncated down, not rounded: 11.9 is "-1".
    return juce::String (floorWithin (value, 0, 24) - 12);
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

} // namespace harlune
