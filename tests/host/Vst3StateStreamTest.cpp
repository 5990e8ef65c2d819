// A host hands the VST3 its stored state as an IBStream, and a stream that
// reads a project from a file or the network may give fewer bytes a read than
// asked. Each case calls the built VST3's IComponent::setState with a stream
// of its own, into an instance whose filter cutoff was set before, and reads
// back what the plug-in then holds: its own state (IComponent::getState,
// through the hosting code) restored into a fresh instance. The hosting code
// keeps its own copy of the parameter values, which a setState called past it
// does not refresh, so the instance's own parameters would not tell.

#include "host/HostedPlugin.h"
#include "host/SavedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <vector>

using harlune::test::Format;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::uint32;

namespace
{

constexpr float savedCutoff = 0.25f;   // in the state the streams hold
constexpr float otherCutoff = 0.5f;    // in the preset file's entries after its first
constexpr float currentCutoff = 0.75f; // in the instance the streams are restored into
constexpr float freshCutoff = 0.1f;    // in the fresh instance the result is read back through

// The most the wrapper reads of a state (the patched juce_VST3_Wrapper.cpp's
// maxStateSize), and what it asks of a stream without a size at each read.
constexpr juce::uint64 stateSizeCap = 1024 * 1024 * 100;
constexpr juce::uint64 unknownStreamPiece = 4096;

/** A host's stream over a state: it gives at most `piece` bytes a read (0:
    as many as asked) and tells a size (ISizeableStream), which may differ
    from what it holds, or none. It holds the given bytes, or that many
    zeros, made as they are read. */
class HostStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    HostStream (juce::MemoryBlock bytesToHold, juce::uint64 zerosToHold, size_t maxPiece, std::optional<int64> sizeToTell)
        : bytes (std::move (bytesToHold)),
          length (bytes.isEmpty() ? zerosToHold : bytes.getSize()),
          piece (maxPiece),
          toldSize (sizeToTell)
    {
    }

    /** The bytes that reads have handed over, all told. */
    juce::uint64 bytesHandedOver() const { return handedOver; }

    /** References the plug-in took and has not given back. */
    uint32 referencesHeld() const { return references; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        const auto is = [iid] (const TUID other)
        { return std::memcmp (iid, other, sizeof (TUID)) == 0; };

        if (is (Steinberg::FUnknown_iid) || is (Steinberg::IBStream_iid))
            *object = static_cast<Steinberg::IBStream*> (this);
        else if (toldSize.has_value() && is (Steinberg::ISizeableStream_iid))
            *object = static_cast<Steinberg::ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        addRef();
        return Steinberg::kResultOk;
    }

    // On the test's stack: counted, never deleted.
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;

        auto n = std::min ((juce::uint64) numBytes, length - position);
        if (piece > 0)
            n = std::min (n, (juce::uint64) piece);

        if (bytes.isEmpty())
            std::memset (buffer, 0, (size_t) n);
        else
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) n);

        position += n;
        handedOver += n;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return Steinberg::kResultFalse;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position
                                                                      : (int64) length;
        if (pos + base < 0 || pos + base > (int64) length)
            return Steinberg::kResultFalse;

        position = (juce::uint64) (pos + base);
        if (result != nullptr)
            *result = (int64) position;
        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return Steinberg::kInvalidArgument;
        *pos = (int64) position;
        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = toldSize.value_or (0);
        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API setStreamSize (int64) override { return Steinberg::kResultFalse; }

private:
    const juce::MemoryBlock bytes;
    const juce::uint64 length;
    const size_t piece;
    const std::optional<int64> toldSize;
    juce::uint64 position = 0;
    juce::uint64 handedOver = 0;
    uint32 references = 0;
};

enum class Contents
{
    savedState,        // the component state, as the plug-in saved it
    savedStateAndMore, // the component state, then as many bytes again (the next part of a file)
    presetFile,        // a "VST3" preset file of 20,000 "Comp" entries
    zeros200MB         // 200 MB of zeros
};

enum class Told
{
    nothing,     // the stream has no size (no ISizeableStream)
    itsSize,     // the size of what the stream holds
    stateSize,   // the size of the state at its start
    tooMuch,     // 1,000 bytes more than the stream holds
    halfItsSize, // half of what the stream holds
};

struct StreamCase
{
    const char* name;
    Contents contents;
    size_t piece; // the most a read gives; 0: as many as asked
    Told told;
    float heldCutoff; // in what the plug-in holds afterwards
    tresult result;   // what setState says
};

constexpr size_t whole = 0;

const StreamCase cases[] = {
    // The saved state in pieces, with and without the size told: each
    // piece is read after the last.
    { "Pieces1_SizeTold", Contents::savedState, 1, Told::itsSize, savedCutoff, Steinberg::kResultTrue },
    { "Pieces7_SizeTold", Contents::savedState, 7, Told::itsSize, savedCutoff, Steinberg::kResultTrue },
    { "Pieces4095_SizeTold", Contents::savedState, 4095, Told::itsSize, savedCutoff, Steinberg::kResultTrue },
    { "Pieces4096_SizeTold", Contents::savedState, 4096, Told::itsSize, savedCutoff, Steinberg::kResultTrue },
    { "Pieces4097_SizeTold", Contents::savedState, 4097, Told::itsSize, savedCutoff, Steinberg::kResultTrue },
    { "Whole_SizeTold", Contents::savedState, whole, Told::itsSize, savedCutoff, Steinberg::kResultTrue },
    { "Pieces1_NoSize", Contents::savedState, 1, Told::nothing, savedCutoff, Steinberg::kResultTrue },
    { "Pieces7_NoSize", Contents::savedState, 7, Told::nothing, savedCutoff, Steinberg::kResultTrue },
    { "Pieces4095_NoSize", Contents::savedState, 4095, Told::nothing, savedCutoff, Steinberg::kResultTrue },
    { "Pieces4096_NoSize", Contents::savedState, 4096, Told::nothing, savedCutoff, Steinberg::kResultTrue },
    { "Pieces4097_NoSize", Contents::savedState, 4097, Told::nothing, savedCutoff, Steinberg::kResultTrue },
    { "Whole_NoSize", Contents::savedState, whole, Told::nothing, savedCutoff, Steinberg::kResultTrue },

    // A told size larger than the stream: what is there is read, and loads.
    { "SizeTooLarge_Whole", Contents::savedState, whole, Told::tooMuch, savedCutoff, Steinberg::kResultTrue },
    { "SizeTooLarge_Pieces4096", Contents::savedState, 4096, Told::tooMuch, savedCutoff, Steinberg::kResultTrue },

    // A stream that goes on past its told size (a view of a larger file):
    // the state at its start loads, and nothing past the told size is read.
    { "StreamGoesOnPastItsSize_Whole", Contents::savedStateAndMore, whole, Told::stateSize, savedCutoff, Steinberg::kResultTrue },
    { "StreamGoesOnPastItsSize_Pieces4096", Contents::savedStateAndMore, 4096, Told::stateSize, savedCutoff, Steinberg::kResultTrue },

    // A told size smaller than the state: the state is cut there, nothing
    // past it is read, and the plug-in refuses the cut state, keeping its
    // own. setState still says kResultTrue: the wrapper handed the plug-in
    // what it was told was the state, and the plug-in has no way to say it
    // refused it.
    { "SizeTooSmall_Whole", Contents::savedState, whole, Told::halfItsSize, currentCutoff, Steinberg::kResultTrue },
    { "SizeTooSmall_Pieces1000", Contents::savedState, 1000, Told::halfItsSize, currentCutoff, Steinberg::kResultTrue },

    // A stream without a size that would go on for 200 MB: the wrapper stops
    // at the most it reads of a state and ignores it.
    { "NoSize_200MBOfZeros", Contents::zeros200MB, whole, Told::nothing, currentCutoff, Steinberg::kResultFalse },

    // A preset file of 20,000 "Comp" entries, the first holding the saved
    // state, the others a state with another cutoff: the first is restored,
    // once.
    { "PresetFileOf20000Entries", Contents::presetFile, whole, Told::itsSize, savedCutoff, Steinberg::kResultTrue },
};

/** The cutoff in what the instance's plug-in holds: its state, as the
    hosting code reads it from the plug-in, restored into a fresh instance. */
float heldCutoff (const harlune::test::HostedPlugin& plugin, juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);

    auto fresh = plugin.create();
    auto& cutoff = harlune::test::cutoffOf (*fresh);
    cutoff.setValueNotifyingHost (freshCutoff);
    harlune::test::settle (*fresh);

    fresh->setStateInformation (state.getData(), (int) state.getSize());
    harlune::test::settle (*fresh);
    return cutoff.getValue();
}

/** What the case's stream holds, and the size it tells. */
struct StreamBytes
{
    juce::MemoryBlock bytes; // empty: zeros
    juce::uint64 zeros = 0;
    std::optional<int64> toldSize;
};

StreamBytes streamBytes (const StreamCase& c, const harlune::test::SavedState& saved, const harlune::test::SavedState& other)
{
    StreamBytes s;
    const auto stateSize = (juce::uint64) saved.component.getSize();

    switch (c.contents)
    {
        case Contents::savedState:
            s.bytes = saved.component;
            break;
        case Contents::savedStateAndMore:
            s.bytes = harlune::test::join ({ saved.component, other.component });
            break;
        case Contents::presetFile:
        {
            std::vector<harlune::test::PresetChunk> entries (20000, { 48 + stateSize, other.component.getSize() });
            entries.front() = { 48, stateSize };
            s.bytes = harlune::test::vst3PresetFile (harlune::test::join ({ saved.component, other.component }), entries);
            break;
        }
        case Contents::zeros200MB:
            s.zeros = 200ull * 1024 * 1024;
            break;
    }

    const auto length = s.bytes.isEmpty() ? s.zeros : (juce::uint64) s.bytes.getSize();

    switch (c.told)
    {
        case Told::nothing: break;
        case Told::itsSize: s.toldSize = (int64) length; break;
        case Told::stateSize: s.toldSize = (int64) stateSize; break;
        case Told::tooMuch: s.toldSize = (int64) length + 1000; break;
        case Told::halfItsSize: s.toldSize = (int64) length / 2; break;
    }
    return s;
}

struct Vst3StateStream : ::testing::TestWithParam<StreamCase>
{
};

void PrintTo (const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName (const ::testing::TestParamInfo<StreamCase>& info)
{
    return info.param.name;
}

} // namespace

TEST_P (Vst3StateStream, SetStateReadsThePiecesUpToTheToldSizeOrTheCap)
{
    const auto& c = GetParam();

    harlune::test::HostedPlugin plugin (Format::vst3);
    const auto saved = harlune::test::saveState (plugin, Format::vst3, savedCutoff);
    const auto other = harlune::test::saveState (plugin, Format::vst3, otherCutoff);
    ASSERT_GT (saved.component.getSize(), harlune::test::vstwHeaderSize + harlune::test::bankHeaderSize);
    ASSERT_GT (other.component.getSize(), harlune::test::vstwHeaderSize + harlune::test::bankHeaderSize);
    // The pieces of 4096 and 4097 bytes cut the state.
    ASSERT_GT (saved.component.getSize(), 4097u);

    auto instance = plugin.create();
    ASSERT_NE (instance, nullptr);
    harlune::test::cutoffOf (*instance).setValueNotifyingHost (currentCutoff);
    harlune::test::settle (*instance);
    ASSERT_NEAR (heldCutoff (plugin, *instance), currentCutoff, 1e-6f);

    auto* component = harlune::test::interfacesOf (*instance).component;
    ASSERT_NE (component, nullptr);

    const auto s = streamBytes (c, saved, other);
    HostStream stream (s.bytes, s.zeros, c.piece, s.toldSize);

    EXPECT_EQ (component->setState (&stream), c.result);
    EXPECT_EQ (stream.referencesHeld(), 0u);

    if (s.toldSize.has_value())
        EXPECT_LE (stream.bytesHandedOver(), (juce::uint64) *s.toldSize) << "read past the told size";
    else
        EXPECT_LE (stream.bytesHandedOver(), stateSizeCap + unknownStreamPiece) << "read on past the cap";

    EXPECT_NEAR (heldCutoff (plugin, *instance), c.heldCutoff, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Cases, Vst3StateStream, ::testing::ValuesIn (cases), caseName);
