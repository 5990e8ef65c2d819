// A host hands the plug-in the bytes it stored with a project, and those
// reach the format wrappers' own state readers before the instrument's
// checks: a project file damaged on disk, or one shared by someone else, must
// leave the plug-in as it was and the host alive. Each case restores such
// bytes through the built VST3 or LV2 into an instance whose filter cutoff
// was set before; it runs in a child process of its own (a death test), so a
// crash fails that case instead of ending the suite.

#include "host/HostedPlugin.h"
#include "host/SavedState.h"
#include "support/HostileValueTrees.h"
#include "support/MessageLoop.h"
#include "support/TempHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>

#include <sys/resource.h>

using harlune::test::Format;

namespace
{

constexpr float savedCutoff = 0.25f;   // in the state the cases are made from
constexpr float currentCutoff = 0.75f; // in the instance the cases are restored into

enum class Outcome
{
    keepsItsState,
    loads
};

using harlune::test::bankHeaderSize;
using harlune::test::bigEndian32;
using harlune::test::join;
using harlune::test::littleEndian64;
using harlune::test::SavedState;
using harlune::test::slice;
using harlune::test::text;
using harlune::test::vstwHeaderSize;

constexpr size_t trailerNameSize = 15; // "JUCEPrivateData"

/** The block with the bytes at offset replaced. */
juce::MemoryBlock with (juce::MemoryBlock block, size_t offset, const juce::MemoryBlock& bytes)
{
    block.copyFrom (bytes.getData(), (int) offset, bytes.getSize());
    return block;
}

/** The framework's state inside the VST3 component state. */
juce::MemoryBlock frameworkState (const SavedState& s) { return slice (s.component, vstwHeaderSize + bankHeaderSize); }

/** The private data in the framework's state. */
juce::MemoryBlock privateData (const SavedState& s)
{
    const auto state = frameworkState (s);
    const auto* end = static_cast<const char*> (state.getData()) + state.getSize();
    const auto size = (size_t) juce::ByteOrder::littleEndianInt64 (end - trailerNameSize - 8);
    return slice (state, state.getSize() - trailerNameSize - 8 - size, size);
}

/** The framework's state with its private data replaced by these bytes. */
juce::MemoryBlock withPrivateData (const SavedState& s, const juce::MemoryBlock& data)
{
    const auto state = frameworkState (s);
    const auto instrumentsChunk = slice (state, 0, state.getSize() - trailerNameSize - 16 - privateData (s).getSize());
    return join ({ instrumentsChunk, littleEndian64 (0), data, littleEndian64 (data.getSize()), text ("JUCEPrivateData") });
}

/** A chunk of 4118 bytes, zeros, then the framework's private-data trailer
    with its size replaced: private data of 4096 bytes would begin one byte
    before the chunk. */
juce::MemoryBlock privateDataSized (const SavedState& s, juce::uint64 size)
{
    const auto data = privateData (s);
    const juce::MemoryBlock zeros (4096 + 22 - 16 - data.getSize() - trailerNameSize, true);
    return join ({ zeros, littleEndian64 (0), data, littleEndian64 (size), text ("JUCEPrivateData") });
}

/** The component state with the bank's chunk size replaced. */
juce::MemoryBlock chunkSized (const SavedState& s, juce::uint32 size)
{
    return with (s.component, vstwHeaderSize + 156, bigEndian32 (size));
}

/** A VST3 preset file as some hosts hand it over whole, holding the
    component state and one "Comp" entry for it. The numbers can be replaced. */
juce::MemoryBlock presetFile (const SavedState& s,
                              std::optional<juce::uint64> listOffset = {},
                              std::optional<juce::uint64> chunkOffset = {},
                              std::optional<juce::uint64> chunkSize = {})
{
    return harlune::test::vst3PresetFile (s.component, { { chunkOffset.value_or (48), chunkSize.value_or (s.component.getSize()) } }, listOffset);
}

struct DamagedStateCase
{
    Format format;
    const char* name;
    Outcome outcome;
    std::function<juce::MemoryBlock (const SavedState&)> bytes; // VST3: the component state; LV2: the state text
};

const DamagedStateCase cases[] = {
    // What the VST3 takes: its own state, and the VST2-compatible forms.
    { Format::vst3, "SavedState", Outcome::loads, [] (auto& s)
      { return s.component; } },
    { Format::vst3, "FrameworkStateAlone", Outcome::loads, frameworkState },
    { Format::vst3, "BankWithoutHeader", Outcome::loads, [] (auto& s)
      { return slice (s.component, vstwHeaderSize); } },
    { Format::vst3, "PresetFile", Outcome::loads, [] (auto& s)
      { return presetFile (s); } },
    // A chunk size past the bank's end hands on the bytes there, as the
    // framework always did.
    { Format::vst3, "ChunkSizePastTheEnd", Outcome::loads, [] (auto& s)
      { return chunkSized (s, 0xffffffff); } },

    // The private-data trailer's size larger than the chunk.
    { Format::vst3, "PrivateDataSize4096", Outcome::keepsItsState, [] (auto& s)
      { return privateDataSized (s, 4096); } },
    { Format::vst3, "PrivateDataSize2e31", Outcome::keepsItsState, [] (auto& s)
      { return privateDataSized (s, 1ull << 31); } },
    { Format::vst3, "PrivateDataSize2e32Plus5", Outcome::keepsItsState, [] (auto& s)
      { return privateDataSized (s, (1ull << 32) + 5); } },
    { Format::vst3, "PrivateDataSizeMax", Outcome::keepsItsState, [] (auto& s)
      { return privateDataSized (s, ~0ull); } },
    // A trailer and nothing before it: no room for the zero word.
    { Format::vst3, "TrailerAlone", Outcome::keepsItsState, [] (auto& s)
      { return slice (frameworkState (s), frameworkState (s).getSize() - 23); } },

    // "VstW": its header's length past the end, or the header cut short.
    { Format::vst3, "HeaderLengthHuge", Outcome::keepsItsState, [] (auto& s)
      { return with (s.component, 4, bigEndian32 (0x7ffffff8)); } },
    { Format::vst3, "HeaderLengthNegative", Outcome::keepsItsState, [] (auto& s)
      { return with (s.component, 4, bigEndian32 (0xffffff00)); } },
    { Format::vst3, "HeaderAlone", Outcome::keepsItsState, [] (auto&)
      { return text ("VstW"); } },
    { Format::vst3, "HeaderCutShort", Outcome::keepsItsState, [] (auto& s)
      { return slice (s.component, 0, 6); } },

    // "CcnK": the bank's header cut short.
    { Format::vst3, "BankAlone", Outcome::keepsItsState, [] (auto&)
      { return text ("CcnK"); } },
    { Format::vst3, "BankHeaderCutShort", Outcome::keepsItsState, [] (auto& s)
      { return slice (s.component, 0, vstwHeaderSize + 100); } },

    // "VST3" preset files whose list or chunk lies past the end, or whose
    // offset and size wrap around when added.
    { Format::vst3, "PresetListPastTheEnd", Outcome::keepsItsState, [] (auto& s)
      { return presetFile (s, 0x7ffffff0); } },
    { Format::vst3, "PresetListOffsetBeyond32Bits", Outcome::keepsItsState, [] (auto& s)
      { return presetFile (s, (1ull << 32) + 48 + s.component.getSize()); } },
    { Format::vst3, "PresetChunkOffsetWraps", Outcome::keepsItsState, [] (auto& s)
      { return presetFile (s, {}, ~0ull - 15, 64); } },
    { Format::vst3, "PresetChunkSizeWraps", Outcome::keepsItsState, [] (auto& s)
      { return presetFile (s, {}, 48, ~0ull - 39); } },

    // The private data read as a binary tree: a count past the bytes there,
    // or trees and arrays nested a megabyte deep. The bypass switch it holds
    // is lost; the instrument's state, in front of it, loads.
    { Format::vst3, "PrivateDataManyProperties", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::treeWithManyProperties()); } },
    { Format::vst3, "PrivateDataManyChildren", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::treeWithManyChildren()); } },
    { Format::vst3, "PrivateDataLongArray", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::treeWithLongArray()); } },
    { Format::vst3, "PrivateDataNestedTrees", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::nestedTrees (200000)); } },
    { Format::vst3, "PrivateDataNestedArrays", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::nestedArrays (200000)); } },
    // Counts of -2^31, which no int can negate.
    { Format::vst3, "PrivateDataPropertiesMinus2e31", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::treeWithPropertiesMinus2e31()); } },
    { Format::vst3, "PrivateDataChildrenMinus2e31", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::treeWithChildrenMinus2e31()); } },
    { Format::vst3, "PrivateDataValueSizeMinus2e31", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::treeWithValueSizeMinus2e31()); } },
    { Format::vst3, "PrivateDataArrayCountMinus2e31", Outcome::loads, [] (auto& s)
      { return withPrivateData (s, harlune::test::treeWithArrayCountMinus2e31()); } },

    // LV2's base64 text, whose size comes before the dot.
    { Format::lv2, "SavedState", Outcome::loads, [] (auto& s)
      { return text (s.text.toRawUTF8()); } },
    { Format::lv2, "SizeMinus1", Outcome::keepsItsState, [] (auto&)
      { return text ("-1.abc"); } },
    { Format::lv2, "Size4294967295", Outcome::keepsItsState, [] (auto&)
      { return text ("4294967295.abc"); } },
    { Format::lv2, "SizeMinus2147483648", Outcome::keepsItsState, [] (auto&)
      { return text ("-2147483648.abc"); } },
    { Format::lv2, "SizeBeyond64Bits", Outcome::keepsItsState, [] (auto&)
      { return text ("184467440737095516170.abc"); } },
    // More than the text after the dot holds (six bits a character).
    { Format::lv2, "SizeLargerThanTheText", Outcome::keepsItsState, [] (auto& s)
      {
            const auto dot = s.text.indexOfChar ('.');
            const auto body = s.text.substring (dot);
            return text ((juce::String (body.length() * 6 / 8 + 1) + body).toRawUTF8()); } },
};

using harlune::test::cutoffOf;
using harlune::test::settle;

/** The saved host state with its payload replaced by these bytes. */
juce::MemoryBlock hostStateWith (const SavedState& s, Format format, const juce::MemoryBlock& bytes)
{
    if (format == Format::vst3)
    {
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (xml, result);
        return result;
    }

    const auto turtle = s.hostState.toString().replace (s.text, bytes.toString());
    return { turtle.toRawUTF8(), turtle.getNumBytesAsUTF8() };
}

/** Restores the case's bytes into an instance whose cutoff differs from the
    saved one, then the saved state; says what went wrong, if anything. */
juce::String restoreCase (const DamagedStateCase& c)
{
    harlune::test::HostedPlugin plugin (c.format);
    const auto saved = harlune::test::saveState (plugin, c.format, savedCutoff);
    if (saved.component.getSize() <= vstwHeaderSize + bankHeaderSize && saved.text.isEmpty())
        return "the saved state has not the expected form";

    auto instance = plugin.create();
    auto& cutoff = cutoffOf (*instance);
    cutoff.setValueNotifyingHost (currentCutoff);
    settle (*instance);

    const auto damaged = hostStateWith (saved, c.format, c.bytes (saved));
    instance->setStateInformation (damaged.getData(), (int) damaged.getSize());
    settle (*instance);

    const auto expected = c.outcome == Outcome::loads ? savedCutoff : currentCutoff;
    if (std::abs (cutoff.getValue() - expected) > 1e-6f)
        return "cutoff " + juce::String (cutoff.getValue()) + " after the case's state, expected " + juce::String (expected);

    // The instance still takes a good state.
    instance->setStateInformation (saved.hostState.getData(), (int) saved.hostState.getSize());
    settle (*instance);
    if (std::abs (cutoff.getValue() - savedCutoff) > 1e-6f)
        return "cutoff " + juce::String (cutoff.getValue()) + " after the saved state";

    return {};
}

/** The death test's child: restores the case, says how it went and exits
    with 0 if it went as the case expects. */
[[noreturn]] void restoreInThisChild (const DamagedStateCase& c)
{
#if ! defined(__SANITIZE_ADDRESS__)
    // A count taken on trust from the bytes fails the case instead of filling
    // the machine's memory. (AddressSanitizer reserves far more address space
    // itself.)
    const rlimit addressSpace { 8ull << 30, 8ull << 30 };
    setrlimit (RLIMIT_AS, &addressSpace);
#endif

    const auto failure = restoreCase (c);
    std::cerr << (failure.isEmpty() ? "ok" : failure.toStdString()) << std::endl;
    harlune::test::exitChild (failure.isEmpty());
}

struct DamagedState : ::testing::TestWithParam<DamagedStateCase>
{
};

void PrintTo (const DamagedStateCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName (const ::testing::TestParamInfo<DamagedStateCase>& info)
{
    return std::string (info.param.format == Format::vst3 ? "VST3_" : "LV2_") + info.param.name;
}

} // namespace

TEST_P (DamagedState, LeavesThePluginAsItWasAndTheHostAlive)
{
    // The child runs this test's binary afresh, not a copy of a process that
    // may hold other threads' locks.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (restoreInThisChild (GetParam()), ::testing::ExitedWithCode (0), "");
}

INSTANTIATE_TEST_SUITE_P (Cases, DamagedState, ::testing::ValuesIn (cases), caseName);
