#pragma once

// The built plug-in binaries as a host finds and creates them, through JUCE's
// hosting code for VST3, VST 2.4 and LV2 (the binaries' paths come from
// tests/CMakeLists.txt).

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace harlune::test
{

enum class Format
{
    vst3,
    vst2,
    lv2
};

inline std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    switch (info.param)
    {
        case Format::vst3: return "VST3";
        case Format::vst2: return "VST2";
        case Format::lv2: return "LV2";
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
                                                                         .getParentDirectory()
                                                                         .getFullPathName()),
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

/** The plug-in's own interface behind the hosting code's instance, for a
    test that calls it as a host does, past the hosting code: the VST3's
    IComponent, the VST 2.4's AEffect (null for the other formats). */
struct PluginInterfaces
{
    Steinberg::Vst::IComponent* component = nullptr;
    AEffect* effect = nullptr;
};

inline PluginInterfaces interfacesOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { found.component = client.getIComponentPtr(); }
        void visitVSTClient (const VSTClient& client) override { found.effect = client.getAEffectPtr(); }
        PluginInterfaces found;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.found;
}

/** The instance's parameters by name; wrappers may add their own (bypass). */
inline std::map<juce::String, juce::AudioProcessorParameter*> parametersByName (juce::AudioProcessor& processor)
{
    std::map<juce::String, juce::AudioProcessorParameter*> result;
    for (auto* parameter : processor.getParameters())
        result[parameter->getName (100)] = parameter;
    return result;
}

} // namespace harlune::test
