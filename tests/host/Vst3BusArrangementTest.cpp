// A VST3 host offers the plug-in bus arrangements while it is inactive and
// goes by the answer: the instrument takes its stereo output (with a stereo
// input or none) and refuses what it cannot play, keeping the stereo layout.

#include "host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

using harlune::test::Format;
using Steinberg::Vst::SpeakerArrangement;
namespace speakers = Steinberg::Vst::SpeakerArr;

TEST (Vst3BusArrangement, TakesTheStereoOutputAndRefusesALayoutItCannotPlay)
{
    const harlune::test::HostedPlugin plugin { Format::vst3 };
    auto instance = plugin.create();
    ASSERT_NE (nullptr, instance);
    auto* component = harlune::test::interfacesOf (*instance).component;
    ASSERT_NE (nullptr, component);

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (Steinberg::kResultOk, component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor));

    // Arrangements are offered to an inactive plug-in.
    instance->releaseResources();

    const auto outputArrangement = [processor]
    {
        SpeakerArrangement arrangement = 0;
        EXPECT_EQ (Steinberg::kResultTrue, processor->getBusArrangement (Steinberg::Vst::kOutput, 0, arrangement));
        return arrangement;
    };

    struct Case
    {
        const char* what;
        SpeakerArrangement in, out;
        Steinberg::tresult answer;
    };
    const Case cases[] {
        { "mono output", speakers::kStereo, speakers::kMono, Steinberg::kResultFalse },
        { "eight outputs", speakers::kStereo, speakers::k71Music, Steinberg::kResultFalse },
        { "mono input", speakers::kMono, speakers::kStereo, Steinberg::kResultFalse },
        { "stereo each way", speakers::kStereo, speakers::kStereo, Steinberg::kResultTrue },
        // The instrument never reads its input, so a host may leave it out.
        { "no input", speakers::kEmpty, speakers::kStereo, Steinberg::kResultTrue },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.answer, processor->setBusArrangements (&c.in, 1, &c.out, 1));
        EXPECT_EQ (speakers::kStereo, outputArrangement());
    }

    processor->release();
}
