// Numbers with absurd exponents in text from outside: the framework's parser
// keeps the exponent in an int, which they overflow (undefined behaviour; the
// UndefinedBehaviorSanitizer build of these tests stops there). Wherever the
// instrument reads a number, such a value reads as text that is no number,
// and so does a whole number past the range of an int, which the framework
// wraps onto another. A zero is zero whatever its exponent.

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

// A zero, however large its exponent, is zero (the parser makes it infinite
// past 1e309).
const char* const zeros[] = { "0e400", "-0e99999", "0.000e400", "0e999999999", ".0E+310" };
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

    for (const auto* text : zeros)
        EXPECT_EQ (0.0, readNumber (text)) << text;
}

TEST (AbsurdNumbers, IntegersPastTheirRangeReadAsTextThatIsNoNumber)
{
    for (const auto* text : { "2147483648", "4294967297", "-2147483649", "-4294967295", "99999999999999999999999", " 0004294967296x" })
        EXPECT_EQ (0, readInteger (text)) << text;

    // As the framework reads them.
    for (const auto* text : { "0", "20", " \t-7", "255 units", "0000000000000000000042", "2147483647", "-2147483648", "+5", "- 5",
                              "x", "", "1e3", "\xc2\xa0"
                                              "5" })
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (text)).getIntValue(), readInteger (juce::CharPointer_UTF8 (text))) << text;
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

    const auto zero = restored ("0", false);
    const auto tuningAtZero = parseTunText ("[Tuning]\nnote 60=0");
    for (const auto* text : zeros)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (zero, restored (text, false));
        EXPECT_EQ (zero, restored (text, true));
        EXPECT_EQ (tuningAtZero, parseTunText (juce::String ("[Tuning]\nnote 60=") + text));
        EXPECT_EQ (volume.getValueForText ("0"), volume.getValueForText (text));
    }
}
