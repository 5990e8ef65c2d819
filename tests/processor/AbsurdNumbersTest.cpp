// Numbers with absurd exponents in text from outside: the framework's parser
// keeps the exponent in an int, which they overflow (undefined behaviour; the
// UndefinedBehaviorSanitizer build of these tests stops there). Wherever the
// instrument reads a number, such a value reads as text that is no number.

#include "engine/NumberText.h"
#include "processor/ParameterIds.h"
#include "processor/TuningFile.h"
#include "support/CoreFixture.h"

#include <limits>

using namespace harlune;

namespace
{
const char* const absurd[] = { "1e99999999999", "1e-99999999999", "-2.5E+00000000000099999999999", "0.5e2147483648",
                               "7e4294967296" };
const char* const noNumber = "x";
}

TEST (AbsurdNumbers, ReadAsTextThatIsNoNumberAndOthersAsTheFrameworkReadsThem)
{
    for (const auto* text : absurd)
        EXPECT_EQ (0.0, readNumber (text)) << text;

    const auto infinity = std::numeric_limits<double>::infinity();
    const std::pair<const char*, double> readable[] = {
        { "0.25", 0.25 },
        { " -1.5e3 cents", -1500.0 },
        { "1e308", 1e308 },
        { "1e999999999", infinity }, // nine digits: the parser's own answer
        { "1e-999999999", 0.0 },
        { "1e000000000000000000005", 1e5 }, // leading zeros count for nothing
        { "inf", infinity },
        { "x", 0.0 },
        { "", 0.0 },
    };
    for (const auto& [text, expected] : readable)
    {
        EXPECT_EQ (expected, readNumber (text)) << text;
        EXPECT_EQ (juce::String (text).getDoubleValue(), readNumber (text)) << text;
    }
}

namespace
{
struct AbsurdNumbersTest : test::CoreFixture
{
    /** What the instrument makes of a program holding value in a parameter,
        the version, a tuning table entry and a voice tuning. */
    std::vector<float> restored (const juce::String& number, bool fromPresetFile)
    {
        const auto text = "<qel version=\"" + number + "\"><programs><program volume=\"" + number + "\" arpspecialmode=\""
                          + number + "\"><tuningtable><entry tuning=\"" + number
                          + "\"/></tuningtable><voicetunings><voicetuning cutoff=\"" + number
                          + "\"/></voicetunings></program></programs></qel>";
        set (ParameterIds::volume, 0.3f);

        if (fromPresetFile)
        {
            test::ScratchFolder scratch;
            const auto file = scratch.folder.getChildFile ("absurd.hrlprog");
            EXPECT_TRUE (file.replaceWithText (text));
            core->loadPresetFile (file);
        }
        else
        {
            juce::MemoryOutputStream chunk;
            chunk.writeInt (0x21324356);
            chunk.writeInt ((int) text.getNumBytesAsUTF8());
            chunk << text;
            restoreHostState (chunk.getMemoryBlock());
        }

        return { value (ParameterIds::volume), value (ParameterIds::arpspecialmode), tuningTable()[0], voiceTuning (0).cutoff };
    }
};
}

TEST_F (AbsurdNumbersTest, EveryNumberReadFromOutsideFallsBackAsTextThatIsNoNumber)
{
    const auto asNoNumber = restored (noNumber, false);
    const auto tuningAsNoNumber = parseTunText (juce::String ("[Tuning]\nnote 60=") + noNumber);
    juce::AudioProcessorParameter& volume = *store().parametersById[ParameterIds::volume];

    for (const auto* text : absurd)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (asNoNumber, restored (text, false));
        EXPECT_EQ (asNoNumber, restored (text, true));
        EXPECT_EQ (tuningAsNoNumber, parseTunText (juce::String ("[Tuning]\nnote 60=") + text));

        // A host's text for a parameter's value (VST3 asks the plug-in to
        // read one).
        EXPECT_EQ (volume.getValueForText (noNumber), volume.getValueForText (text));
    }
}
