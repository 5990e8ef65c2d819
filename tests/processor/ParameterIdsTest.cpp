/*
 * Checks the hand-written table of ParameterIndex values and ParameterIds constants against the
 * shared list of expected parameters, row by row. It first checks that the table, the expected
 * list and ParameterIndex::count all agree on the number of parameters. Then each row must hold
 * its own position as its index and the expected row's id as its identifier. A constant that names
 * the wrong row, or an enum value added without a row here, fails the test.
 */
#include "processor/ParameterIds.h"
#include "support/ExpectedParameters.h"
#include "support/JuceGTest.h"

#include <gtest/gtest.h>

using harlune::test::str;

// The identifier constants and the index enum are generated from the
// parameter list. Written out by hand here, they pin each name to the row the
// host sees under it: a moved row would move a parameter to another index,
// and hosts and saved MIDI-learn maps refer to parameters by index.
TEST (ParameterIds, EachConstantAndIndexNamesItsRowOfTheTable)
{
    // Each row binds a reference to the identifier constant, so building the array copies no
    // string.
    struct Row
    {
        int index;
        const juce::String& identifier;
    };

    // The order of this array is the contract: the row at position i must carry ParameterIndex
    // value i and the i-th expected id.
    const Row rows[] = {
        { ParameterIndex::modulation, ParameterIds::modulation },
        { ParameterIndex::dcolfovalue, ParameterIds::dcolfovalue },
        { ParameterIndex::dcopwmvalue, ParameterIds::dcopwmvalue },
        { ParameterIndex::dcopwmmode, ParameterIds::dcopwmmode },
        { ParameterIndex::dcopulseenabled, ParameterIds::dcopulseenabled },
        { ParameterIndex::dcosawenabled, ParameterIds::dcosawenabled },
        { ParameterIndex::dcosuboscenabled, ParameterIds::dcosuboscenabled },
        { ParameterIndex::dcosuboscvolume, ParameterIds::dcosuboscvolume },
        { ParameterIndex::dconoisevolume, ParameterIds::dconoisevolume },
        { ParameterIndex::hpfvalue, ParameterIds::hpfvalue },
        { ParameterIndex::filtercutoff, ParameterIds::filtercutoff },
        { ParameterIndex::filterresonance, ParameterIds::filterresonance },
        { ParameterIndex::filterenvelopemode, ParameterIds::filterenvelopemode },
        { ParameterIndex::filterenvelopevalue, ParameterIds::filterenvelopevalue },
        { ParameterIndex::filtermodulationvalue, ParameterIds::filtermodulationvalue },
        { ParameterIndex::filterkeyboardvalue, ParameterIds::filterkeyboardvalue },
        { ParameterIndex::volume, ParameterIds::volume },
        { ParameterIndex::masterfinetune, ParameterIds::masterfinetune },
        { ParameterIndex::octavetranspose, ParameterIds::octavetranspose },
        { ParameterIndex::vcamode, ParameterIds::vcamode },
        { ParameterIndex::adsrattack, ParameterIds::adsrattack },
        { ParameterIndex::adsrdecay, ParameterIds::adsrdecay },
        { ParameterIndex::adsrsustain, ParameterIds::adsrsustain },
        { ParameterIndex::adsrrelease, ParameterIds::adsrrelease },
        { ParameterIndex::lforate, ParameterIds::lforate },
        { ParameterIndex::lfodelaytime, ParameterIds::lfodelaytime },
        { ParameterIndex::lfotriggermode, ParameterIds::lfotriggermode },
        { ParameterIndex::lfomanualtriggerenabled, ParameterIds::lfomanualtriggerenabled },
        { ParameterIndex::lfomanualtriggeractive, ParameterIds::lfomanualtriggeractive },
        { ParameterIndex::lfowaveform, ParameterIds::lfowaveform },
        { ParameterIndex::chorus1enable, ParameterIds::chorus1enable },
        { ParameterIndex::chorus2enable, ParameterIds::chorus2enable },
        { ParameterIndex::arpenabled, ParameterIds::arpenabled },
        { ParameterIndex::arpsyncenabled, ParameterIds::arpsyncenabled },
        { ParameterIndex::arpmode, ParameterIds::arpmode },
        { ParameterIndex::arprange, ParameterIds::arprange },
        { ParameterIndex::arprate, ParameterIds::arprate },
        { ParameterIndex::arpnotloadsettings, ParameterIds::arpnotloadsettings },
        { ParameterIndex::controlvelocityvolume, ParameterIds::controlvelocityvolume },
        { ParameterIndex::controlvelocityenvelope, ParameterIds::controlvelocityenvelope },
        { ParameterIndex::controlbenderfilter, ParameterIds::controlbenderfilter },
        { ParameterIndex::controlbenderdco, ParameterIds::controlbenderdco },
        { ParameterIndex::portamentomode, ParameterIds::portamentomode },
        { ParameterIndex::portamentointensity, ParameterIds::portamentointensity },
        { ParameterIndex::midilearn, ParameterIds::midilearn },
        { ParameterIndex::panic, ParameterIds::panic },
        { ParameterIndex::voicehold, ParameterIds::voicehold },
        { ParameterIndex::miditriggerarp16sync, ParameterIds::miditriggerarp16sync },
        { ParameterIndex::midiclocksync, ParameterIds::midiclocksync },
        { ParameterIndex::hostsync, ParameterIds::hostsync },
        { ParameterIndex::maxpoly, ParameterIds::maxpoly },
        { ParameterIndex::keytranspose, ParameterIds::keytranspose },
        { ParameterIndex::arpsyncmode, ParameterIds::arpsyncmode },
        { ParameterIndex::arpspecialmode, ParameterIds::arpspecialmode },
        { ParameterIndex::lfoinverted, ParameterIds::lfoinverted },
        { ParameterIndex::portamentopoly, ParameterIds::portamentopoly },
    };

    // This is an ASSERT rather than an EXPECT because the loop below indexes expectedParameters by
    // the row position; a shorter expected list would otherwise be read past its end.
    ASSERT_EQ (std::size (harlune::test::expectedParameters), std::size (rows));
    // This ties the enum's count to the table, so an index added to the enum without a row here
    // makes the test fail.
    EXPECT_EQ ((int) std::size (rows), ParameterIndex::count);

    // Both checks run for every row, so one test run reports every misplaced row rather than only
    // the first.
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        // The streamed id names the failing row in the message. For example, if dcopwmmode held 4,
        // the row at 3 would report 3 against 4 under the expected id for position 3.
        EXPECT_EQ ((int) i, rows[i].index) << harlune::test::expectedParameters[i].id;
        // The identifier is compared by its text, so the constant must spell exactly the id the
        // host sees at that index.
        EXPECT_EQ (str (harlune::test::expectedParameters[i].id), rows[i].identifier);
    }
}
