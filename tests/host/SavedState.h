#pragma once

// The state a host stores with a project, as the built plug-in writes it, and
// the bytes the host-suite tests make from it: the VST3 component state's
// parts and the VST3 preset file some hosts hand over whole.

#include "host/HostedPlugin.h"
#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace harlune::test
{

/** The state a host stored, as the wrappers wrote it. */
struct SavedState
{
    juce::MemoryBlock hostState; // what the hosting code returns: VST3 XML, LV2 Turtle

    // VST3: the component's own bytes, VST2-compatible: a 16-byte "VstW"
    // header, a 160-byte "CcnK" bank header, then the framework's state, i.e.
    // the instrument's chunk followed by the private-data trailer (a zero
    // word, the private data, its 64-bit size and "JUCEPrivateData").
    juce::MemoryBlock component;

    // LV2: the base64 text of the framework's state.
    juce::String text;
};

constexpr size_t vstwHeaderSize = 16;
constexpr size_t bankHeaderSize = 160;

inline juce::MemoryBlock slice (const juce::MemoryBlock& block, size_t start, size_t size = std::string::npos)
{
    size = std::min (size, block.getSize() - start);
    return { static_cast<const char*> (block.getData()) + start, size };
}

inline juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock result;
    for (const auto& part : parts)
        result.append (part.getData(), part.getSize());
    return result;
}

inline juce::MemoryBlock text (const char* chars) { return { chars, std::strlen (chars) }; }

/** What a stream writer writes. */
template <typename Write>
juce::MemoryBlock written (Write write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock bigEndian32 (juce::uint32 v)
{
    return written ([v] (auto& out)
                    { out.writeIntBigEndian ((int) v); });
}

inline juce::MemoryBlock littleEndian32 (juce::uint32 v)
{
    return written ([v] (auto& out)
                    { out.writeInt ((int) v); });
}

inline juce::MemoryBlock littleEndian64 (juce::uint64 v)
{
    return written ([v] (auto& out)
                    { out.writeInt64 ((juce::int64) v); });
}

/** Where a "Comp" entry of a VST3 preset file says its chunk lies. */
struct PresetChunk
{
    juce::uint64 offset;
    juce::uint64 size;
};

/** A VST3 preset file as some hosts hand it over whole: a 48-byte header
    ("VST3", version, class id, the list's offset), the chunks' bytes, and
    the list of chunks, one "Comp" entry for each given. The list's offset
    can be replaced. */
inline juce::MemoryBlock vst3PresetFile (const juce::MemoryBlock& chunks,
                                         const std::vector<PresetChunk>& entries,
                                         std::optional<juce::uint64> listOffset = {})
{
    const juce::uint64 realListOffset = 48 + chunks.getSize();
    juce::MemoryOutputStream list;
    for (const auto& entry : entries)
    {
        list.write ("Comp", 4);
        list.writeInt64 ((juce::int64) entry.offset);
        list.writeInt64 ((juce::int64) entry.size);
    }
    return join ({ text ("VST3"), littleEndian32 (1), text ("0123456789ABCDEF0123456789ABCDEF"),
                   littleEndian64 (listOffset.value_or (realListOffset)), chunks, text ("List"),
                   littleEndian32 ((juce::uint32) entries.size()), list.getMemoryBlock() });
}

inline juce::AudioProcessorParameter& cutoffOf (juce::AudioPluginInstance& instance)
{
    return *parametersByName (instance).at ("filter cutoff");
}

/** One block, as a host's audio callback runs it, then the message thread:
    the wrappers hand parameter changes over there. */
inline void settle (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    audio.clear();
    instance.processBlock (audio, midi);
    dispatchPendingMessages();
}

/** The state of an instance whose filter cutoff was set to this value. */
inline SavedState saveState (HostedPlugin& plugin, Format format, float cutoff)
{
    auto instance = plugin.create();
    cutoffOf (*instance).setValueNotifyingHost (cutoff);
    settle (*instance);

    SavedState s;
    instance->getStateInformation (s.hostState);

    if (format == Format::vst3)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (s.hostState.getData(), (int) s.hostState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                s.component.fromBase64Encoding (component->getAllSubText());
    }
    else
    {
        const auto turtle = s.hostState.toString();
        s.text = turtle.fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    }
    return s;
}

} // namespace harlune::test
