// Loads the built plug-in binaries the way a host does, through JUCE's
// hosting code for VST3, VST 2.4 and LV2, and checks what a host sees.

#include "support/ExpectedParameters.h"
#include "support/JuceGTest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

using harlune::test::str;

namespace
{

enum class Format { vst3, vst2, lv2 };

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    switch (info.param)
    {
        case Format::vst3: return "VST3";
        case Format::vst2: return "VST2";
        case Format::lv2:  return "LV2";
    }
    return "unknown";
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Finds the plug-in in its built binary and creates instances of it. */
struct HostedPlugin
{
    explicit HostedPlugin (Format f)
    {
        juce::String identifier;

        switch (f)
        {
            case Format::vst3:
                format = std::make_unique<juce::VST3PluginFormat>();
                identifier = HARLUNE_VST3_BUNDLE;
                break;

            case Format::vst2:
                format = std::make_unique<juce::VSTPluginFormat>();
                identifier = HARLUNE_VST2_LIBRARY;
                break;

            case Format::lv2:
                format = std::make_unique<juce::LV2PluginFormat>();
                format->searchPathsForPlugins (juce::FileSearchPath (juce::File (HARLUNE_LV2_BUNDLE)
                                                                         .getParentDirectory().getFullPathName()),
                                               false, false);
                identifier = "https://qel-veskworks.example/plugins/harlune-v2";
                break;
        }

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, identifier);
        if (found.size() == 1)
            description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> create() const
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, sampleRate, blockSize, error);
        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

juce::String defaultText (const harlune::test::ExpectedParameter& p)
{
    const juce::String id (p.id);
    if (id == "lfowaveform") return "SINE";
    if (id == "maxpoly") return "6";
    if (id == "keytranspose") return "0";
    if (id == "arpsyncmode") return "-";
    if (id == "arpspecialmode") return "NORMAL";
    return juce::String (p.defaultValue, 2);
}

/** The instance's parameters by name; wrappers may add their own (bypass). */
std::map<juce::String, juce::AudioProcessorParameter*> parametersByName (juce::AudioProcessor& processor)
{
    std::map<juce::String, juce::AudioProcessorParameter*> result;
    for (auto* parameter : processor.getParameters())
        result[parameter->getName (100)] = parameter;
    return result;
}

struct PluginHostTest : ::testing::TestWithParam<Format>
{
    HostedPlugin plugin { GetParam() };
};

} // namespace

TEST_P (PluginHostTest, PublishesTheInstrumentsIdentity)
{
    const auto& d = plugin.description;
    ASSERT_TRUE (d.fileOrIdentifier.isNotEmpty()) << "plug-in not found in its binary";

    EXPECT_EQ (str ("QEL Harlune-V2"), d.name);
    EXPECT_EQ (str ("QEL-Veskworks"), d.manufacturerName);
    EXPECT_TRUE (d.isInstrument);
    if (GetParam() != Format::lv2) // JUCE's LV2 host reports no version
    {
        EXPECT_TRUE (d.version == "3.2.4" || d.version == "3.2.4.0") << d.version;
    }

    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_EQ (2, instance->getTotalNumInputChannels());
    EXPECT_EQ (2, instance->getTotalNumOutputChannels());
}

TEST_P (PluginHostTest, ShowsTheParametersWithTheirDefaultsAndTexts)
{
    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);

    // The instrument's parameters come first, in their order; a wrapper may
    // add its own: the VST3 wrapper a bypass behind them and hidden proxies
    // for MIDI controllers, the LV2 wrapper a bypass port (LV2 hosts list
    // ports in their own order).
    const auto& list = instance->getParameters();
    ASSERT_GE (list.size(), (int) std::size (harlune::test::expectedParameters));
    if (GetParam() != Format::lv2)
    {
        for (int i = 0; i < (int) std::size (harlune::test::expectedParameters); ++i)
            EXPECT_EQ (str (harlune::test::expectedParameters[i].name), list[i]->getName (100)) << i;
    }

    int bypassParameters = 0;
    for (auto* parameter : list)
        bypassParameters += parameter->getName (100).containsIgnoreCase ("bypass") ? 1 : 0;
    EXPECT_EQ (GetParam() == Format::vst2 ? 0 : 1, bypassParameters);

    const auto byName = parametersByName (*instance);

    for (const auto& expected : harlune::test::expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        const auto found = byName.find (expected.name);
        ASSERT_NE (byName.end(), found);
        auto* parameter = found->second;

        if (GetParam() != Format::vst2) // VST 2.4 has no parameter defaults
        {
            EXPECT_NEAR (expected.defaultValue / expected.end, parameter->getDefaultValue(), 1e-6f);
        }
        EXPECT_NEAR (expected.defaultValue / expected.end, parameter->getValue(), 1e-6f);
        if (GetParam() != Format::lv2) // LV2 carries no value texts; hosts print the number
        {
            EXPECT_EQ (defaultText (expected), parameter->getCurrentValueAsText());
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHostTest,
                          ::testing::Values (Format::vst3, Format::vst2, Format::lv2), formatName);
