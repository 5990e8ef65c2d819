/*
 * Tests a ParameterStore built on a bare processor. The tests cover the order and attributes of
 * its parameter list against the expected table, lookups by id and by index, the state of a fresh
 * store, and value-to-text and text-to-value conversions. Out-of-range and NaN inputs to the name
 * functions are included, as are the program name, the program path and clearing the controller
 * map. Each test gets a new fixture, so no parameter change carries over between tests.
 */
#include "processor/ParameterStore.h"
#include "harness/BareProcessor.h"
#include "support/ExpectedParameters.h"
#include "support/JuceGTest.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace harlune;
using harlune::test::str;

namespace
{
// Members are built in declaration order, so processor exists before store, which is constructed
// from it.
struct ParameterStoreTest : ::testing::Test
{
    test::BareProcessor processor;
    ParameterStore store { processor };

    // Takes a value in the parameter's own range, normalises it with convertTo0to1 and asks the
    // base-class getText for the text of that normalised value. For example, maxpoly 5.0 with
    // range end 11 becomes 5/11 and reads "6".
    juce::String textOf (const juce::String& id, float valueInRange)
    {
        // parametersById yields nullptr for an unknown id, as the end of HoldsTheTableInIndexOrder
        // shows, so textOf must only be given ids from the table.
        auto* parameter = store.parametersById[id];
        return static_cast<juce::AudioProcessorParameter*> (parameter)->getText (parameter->convertTo0to1 (valueInRange), 100);
    }
};
}

TEST_F (ParameterStoreTest, HoldsTheTableInIndexOrder)
{
    const auto& list = processor.getParameters();
    // The count is fixed at 56 and also matched to the expected table, so a parameter added on
    // both sides still fails here.
    ASSERT_EQ (56, list.size());
    ASSERT_EQ (std::size (test::expectedParameters), (size_t) list.size());

    for (int i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (test::expectedParameters[i].id);
        // Every host-visible parameter must be a ParameterStore::Parameter; the ASSERT stops this
        // row before a null pointer is used below.
        auto* parameter = dynamic_cast<ParameterStore::Parameter*> (list[i]);
        ASSERT_NE (nullptr, parameter);

        EXPECT_EQ (str (test::expectedParameters[i].id), parameter->getParameterID());
        EXPECT_EQ (str (test::expectedParameters[i].name), parameter->getName (100));
        EXPECT_EQ (i, parameter->getParameterIndex());
        EXPECT_EQ (parameter, store.parametersById[test::expectedParameters[i].id]);
        EXPECT_EQ (parameter, store.parametersByIndex[i]);

        // Every range is linear and continuous from 0 to the row's end: no step interval and no
        // skew.
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (0.0f, range.start);
        EXPECT_EQ (test::expectedParameters[i].end, range.end);
        EXPECT_EQ (0.0f, range.interval);
        EXPECT_EQ (1.0f, range.skew);
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_EQ (test::expectedParameters[i].defaultValue, parameter->get());
        // The default the host sees is the normalised form of the default in range units.
        EXPECT_EQ (parameter->convertTo0to1 (test::expectedParameters[i].defaultValue), parameter->getDefaultValue());
        EXPECT_EQ (juce::String(), parameter->getLabel());
        EXPECT_TRUE (parameter->isAutomatable());
        // Choice parameters are not reported as discrete either; their names come only from their
        // text functions.
        EXPECT_FALSE (parameter->isDiscrete());
        EXPECT_FALSE (parameter->isBoolean());
        EXPECT_EQ (juce::AudioProcessorParameter::genericParameter, parameter->getCategory());

        const juce::String id (test::expectedParameters[i].id);
        // Exactly these three ids are meta parameters; every other row must not be one.
        EXPECT_EQ (id == "miditriggerarp16sync" || id == "midiclocksync" || id == "hostsync",
                   parameter->isMetaParameter());
    }

    EXPECT_EQ (56, store.parametersById.size());
    EXPECT_EQ (56, store.parametersByIndex.size());
    // Lookups miss quietly: an unknown id and index 56, one past the last, both give nullptr.
    EXPECT_EQ (nullptr, store.parametersById["nosuchparameter"]);
    EXPECT_EQ (nullptr, store.parametersByIndex[56]);
}

TEST_F (ParameterStoreTest, FreshStoreState)
{
    EXPECT_EQ (str ("Startup"), store.getProgramName());
    EXPECT_EQ (juce::String(), store.getProgramPath());
    // The controller map holds atomics, and every entry starts at zero.
    for (auto& entry : store.controllerMap)
        EXPECT_EQ (0, entry.load());

    EXPECT_EQ (juce::Identifier ("MyValueTree"), store.tree->state.getType());
    EXPECT_EQ (&processor, store.processor);
    // getParameterValue returns the normalised value: filtercutoff starts at its range end (1.0),
    // and maxpoly starts at 5 of 11.
    EXPECT_EQ (1.0f, store.getParameterValue (ParameterIds::filtercutoff));
    EXPECT_FLOAT_EQ (5.0f / 11.0f, store.getParameterValue (ParameterIds::maxpoly));
}

TEST_F (ParameterStoreTest, ValueTexts)
{
    struct Case
    {
        const juce::String& id;
        float value;
        const char* text;
    };
    // Worked cases: maxpoly shows position+1, so 10.5 reads "12". keytranspose shows position−12,
    // yet 11.9 still reads "-1". lfowaveform 3.49 stays on REC and 3.5 reaches RND. Plain
    // parameters show two decimals, so 0.376 reads "0.38".
    const Case cases[] = {
        { ParameterIds::maxpoly, 5.0f, "6" },
        { ParameterIds::maxpoly, 0.0f, "1" },
        { ParameterIds::maxpoly, 10.5f, "12" },
        { ParameterIds::maxpoly, 11.0f, "12" },
        { ParameterIds::keytranspose, 12.0f, "0" },
        { ParameterIds::keytranspose, 11.9f, "-1" },
        { ParameterIds::keytranspose, 0.0f, "-12" },
        { ParameterIds::keytranspose, 24.0f, "12" },
        { ParameterIds::lfowaveform, 0.0f, "SINE" },
        { ParameterIds::lfowaveform, 1.0f, "TRIANGLE" },
        { ParameterIds::lfowaveform, 2.0f, "SAW" },
        { ParameterIds::lfowaveform, 3.49f, "REC" },
        { ParameterIds::lfowaveform, 3.5f, "RND" },
        { ParameterIds::arpsyncmode, 0.0f, "-" },
        { ParameterIds::arpsyncmode, 0.5f, "T" },
        { ParameterIds::arpsyncmode, 2.0f, "." },
        { ParameterIds::arpspecialmode, 1.0f, "AS PLAYED" },
        { ParameterIds::arpspecialmode, 2.0f, "RANDOM" },
        { ParameterIds::arpspecialmode, 3.0f, "U & D II" },
        { ParameterIds::volume, 0.5f, "0.50" },
        { ParameterIds::volume, 1.0f, "1.00" },
        { ParameterIds::hostsync, 0.0f, "0.00" },
        { ParameterIds::filtercutoff, 0.376f, "0.38" },
    };

    // The message names the id and the value when a case fails.
    for (const auto& c : cases)
        EXPECT_EQ (str (c.text), textOf (c.id, c.value)) << c.id << " at " << c.value;

    // Out-of-range values never index outside a name table, nor do values
    // that are no number: an infinity names its end of the range, a NaN (which
    // passes the framework's clamping) the start. Converting either to an int
    // is undefined, which the sanitizer build of these tests catches.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    // The name functions are called directly with raw values, skipping the range's clamping. Each
    // one is paired with inputs and their expected texts, including ±3e9, far outside any name
    // table.
    const std::pair<juce::String (*) (float), std::vector<std::pair<float, const char*>>> outside[] = {
        { ParameterStore::lfoWaveformName, { { 9.0f, "RND" }, { -3.0f, "SINE" }, { nan, "SINE" }, { infinity, "RND" }, { -infinity, "SINE" }, { 3e9f, "RND" } } },
        { ParameterStore::maxPolyName, { { 40.0f, "12" }, { nan, "1" }, { infinity, "12" }, { -infinity, "1" }, { -3e9f, "1" } } },
        { ParameterStore::keyTransposeName, { { 99.0f, "12" }, { nan, "-12" }, { infinity, "12" }, { -infinity, "-12" }, { 3e9f, "12" } } },
        { ParameterStore::arpSyncModeName, { { nan, "-" }, { infinity, "." }, { -infinity, "-" } } },
        { ParameterStore::arpSpecialModeName, { { nan, "NORMAL" }, { infinity, "U & D II" }, { -infinity, "NORMAL" } } },
    };
    // The pairs are unpacked twice: first into each function and its rows, then into each row's
    // value and text.
    for (const auto& [name, rows] : outside)
        for (const auto& [value, text] : rows)
            EXPECT_EQ (str (text), name (value)) << "at " << value;
}

// Every row's text function: the five choices name each whole-number position
// of their range, every other parameter shows two decimals.
TEST_F (ParameterStoreTest, EveryParameterShowsItsOwnValueText)
{
    const std::map<std::string, std::vector<const char*>> choices {
        { "lfowaveform", { "SINE", "TRIANGLE", "SAW", "REC", "RND" } },
        { "maxpoly", { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" } },
        { "keytranspose", { "-12", "-11", "-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" } },
        { "arpsyncmode", { "-", "T", "." } },
        { "arpspecialmode", { "NORMAL", "AS PLAYED", "RANDOM", "U & D II" } },
    };

    for (const auto& expected : test::expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        // The map is keyed by std::string, so the expected row's C-string id is looked up by its
        // content.
        const auto choice = choices.find (expected.id);

        if (choice == choices.end())
        {
            // A parameter without a choice list must read its value with two decimals at 0, 0.25
            // and 1 in range units.
            EXPECT_EQ (str ("0.00"), textOf (expected.id, 0.0f));
            EXPECT_EQ (str ("0.25"), textOf (expected.id, 0.25f));
            EXPECT_EQ (str ("1.00"), textOf (expected.id, 1.0f));
            continue;
        }

        const auto& names = choice->second;
        // There must be one name for every whole-number position from 0 to the range end; for
        // example, arpsyncmode with end 2 has three names. The ASSERT keeps the loop within the
        // list.
        ASSERT_EQ (names.size(), (size_t) expected.end + 1);
        for (size_t position = 0; position < names.size(); ++position)
            EXPECT_EQ (str (names[position]), textOf (expected.id, (float) position)) << "at " << position;

        // A host may ask for the text of a normalised value that is no number
        // (a VST3 host's getParamStringByValue): the framework hands the NaN
        // on through its range, and the text is the first name.
        juce::AudioProcessorParameter* parameter = store.parametersById[expected.id];
        // This passes NaN as the normalised value straight to getText, as a host would, with no
        // conversion through the range first.
        EXPECT_EQ (str (names.front()), parameter->getText (std::numeric_limits<float>::quiet_NaN(), 100));
    }
}

// getValueForText parses the number in range units and returns it normalised.
TEST_F (ParameterStoreTest, TextToValueReadsTheNumber)
{
    juce::AudioProcessorParameter* volume = store.parametersById[ParameterIds::volume];
    EXPECT_FLOAT_EQ (0.25f, volume->getValueForText ("0.25"));

    juce::AudioProcessorParameter* poly = store.parametersById[ParameterIds::maxpoly];
    // "5.5" is read as the number 5.5 rather than a choice name, and 5.5 of maxpoly's 11 gives
    // 0.5.
    EXPECT_FLOAT_EQ (0.5f, poly->getValueForText ("5.5"));
}

// The name and path are stored as given. clearControllerMap zeroes the entries set before it, both
// the low one and the high one.
TEST_F (ParameterStoreTest, ProgramNameAndPathAndControllerMap)
{
    store.setProgramName ("Pad");
    store.setProgramPath ("/tmp/Pad.hrlprog");
    EXPECT_EQ (str ("Pad"), store.getProgramName());
    EXPECT_EQ (str ("/tmp/Pad.hrlprog"), store.getProgramPath());

    store.controllerMap[20] = 10;
    store.controllerMap[255] = 3;
    store.clearControllerMap();
    EXPECT_EQ (0, store.controllerMap[20].load());
    EXPECT_EQ (0, store.controllerMap[255].load());
}
