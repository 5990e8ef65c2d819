/*
 * Checks the embedded factory bank text: its byte length, header, trailer and line endings, then,
 * parsed once into one element shared by the whole suite, its root layout, the 358 programs with
 * their fixed attribute order and value range, the category folder tree, names fit for file names
 * and unique, distinct sounds, and sync parameters left off. storedParameters gives both the
 * attribute order and the values compared between programs, and programs() lists the parsed
 * program elements in document order.
 */
#include "processor/FactoryBank.h"
#include "processor/ParameterIds.h"

#include <HarluneData.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace harlune;

namespace
{

// The 47 parameters every factory program stores, in parameter index order.
const std::vector<juce::String>& storedParameters()
{
    using namespace ParameterIds;
    // Order matters: the attribute test expects id i at attribute position i + 2, after
    // programname and category.
    static const std::vector<juce::String> ids {
        dcolfovalue, dcopwmvalue, dcopwmmode, dcopulseenabled, dcosawenabled,
        dcosuboscenabled, dcosuboscvolume, dconoisevolume, hpfvalue, filtercutoff,
        filterresonance, filterenvelopemode, filterenvelopevalue, filtermodulationvalue,
        filterkeyboardvalue, volume, masterfinetune, octavetranspose, vcamode, adsrattack,
        adsrdecay, adsrsustain, adsrrelease, lforate, lfodelaytime, lfotriggermode,
        lfomanualtriggerenabled, lfowaveform, chorus1enable, chorus2enable, arpenabled,
        arpsyncenabled, arpmode, arprange, arprate, controlvelocityvolume,
        controlvelocityenvelope, controlbenderfilter, controlbenderdco, portamentomode,
        portamentointensity, voicehold, miditriggerarp16sync, midiclocksync, hostsync,
        maxpoly, keytranspose
    };
    return ids;
}

// True for plain unsigned decimals with at most one point: "0.25" and "1" pass, while "-0.5",
// "1e-3", " 0.5" and "1.2.3" fail.
bool isNumberText (const juce::String& text)
{
    // Both searches give -1 when there is no point, so whole numbers pass; "1.2.3" fails because
    // the first point is at 1 and the last at 3.
    return text.isNotEmpty() && text.containsOnly ("0123456789.")
           && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
}

class FactoryBankTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Parsed once for every test in the suite; if the text fails to parse, bank stays null,
        // which is why each test asserts it before use.
        bank.reset (juce::XmlDocument::parse (factoryBankText()).release());
    }

    static void TearDownTestSuite() { bank.reset(); }

    // Takes every child element of programs in document order, whatever its tag (the tag is
    // checked separately), and is empty when there is no programs element.
    static std::vector<juce::XmlElement*> programs()
    {
        std::vector<juce::XmlElement*> result;
        if (auto* list = bank->getChildByName ("programs"))
            for (auto* program : list->getChildIterator())
                result.push_back (program);
        return result;
    }

    static std::unique_ptr<juce::XmlElement> bank;
};

std::unique_ptr<juce::XmlElement> FactoryBankTest::bank;

} // namespace

TEST (FactoryBankText, LengthMatchesTheEmbeddedBytes)
{
    const auto text = factoryBankText();
    // The text's UTF-8 byte count must equal the embedded size, so no byte of the data is added or
    // dropped on the way to a String.
    EXPECT_EQ ((int) text.getNumBytesAsUTF8(), HarluneData::FactoryBank_xmlSize);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<qel "));
    EXPECT_TRUE (text.endsWith ("</qel>\r\n"));

    // Every line ends in CR LF: no lone LF and no lone CR.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);
}

TEST_F (FactoryBankTest, ParsesWithItsRootProgramsAndMidiMap)
{
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->getTagName(), "qel");
    EXPECT_EQ (bank->getNumAttributes(), 2);
    EXPECT_EQ (bank->getStringAttribute ("curprogram"), "0");
    EXPECT_EQ (bank->getStringAttribute ("version"), "1");

    ASSERT_EQ (bank->getNumChildElements(), 2);
    EXPECT_EQ (bank->getChildElement (0)->getTagName(), "programs");
    auto* midimap = bank->getChildElement (1);
    EXPECT_EQ (midimap->getTagName(), "midimap");

    ASSERT_EQ (midimap->getNumChildElements(), 1);
    auto* map = midimap->getFirstChildElement();
    EXPECT_EQ (map->getTagName(), "map");
    EXPECT_EQ (map->getNumAttributes(), 2);
    EXPECT_EQ (map->getStringAttribute ("param"), "10");
    EXPECT_EQ (map->getStringAttribute ("controllernumber"), "20");
}

TEST_F (FactoryBankTest, EveryProgramStoresTheSameFortyNineAttributes)
{
    ASSERT_NE (bank, nullptr);
    const auto list = programs();
    ASSERT_EQ (list.size(), 358u);

    for (auto* program : list)
    {
        const auto name = program->getStringAttribute ("programname");
        SCOPED_TRACE (name.toStdString());
        EXPECT_EQ (program->getTagName(), "program");
        EXPECT_EQ (program->getNumChildElements(), 0);
        // Two text attributes plus the 47 stored parameters make 49, with nothing else in any
        // program.
        EXPECT_EQ (program->getNumAttributes(), 49);
        EXPECT_EQ (program->getAttributeName (0), "programname");
        EXPECT_EQ (program->getAttributeName (1), "category");

        for (size_t i = 0; i < storedParameters().size(); ++i)
        {
            const auto& id = storedParameters()[i];
            EXPECT_EQ (program->getAttributeName ((int) i + 2), id);
            const auto text = program->getStringAttribute (id);
            // Only plain decimal text is accepted, so getDoubleValue below cannot read a sign, an
            // exponent or text it would stop at and still give a number.
            EXPECT_TRUE (isNumberText (text)) << id << "=\"" << text << "\"";
            const auto value = text.getDoubleValue();
            EXPECT_GE (value, 0.0) << id;
            EXPECT_LE (value, 1.0) << id;
        }
    }
}

TEST_F (FactoryBankTest, CategoriesFormTwoTopFoldersAndTwoParentsOfTwentyFour)
{
    ASSERT_NE (bank, nullptr);
    std::set<juce::String> categories, folders, parents;
    int oneLevel = 0, twoLevels = 0;

    for (auto* program : programs())
        categories.insert (program->getStringAttribute ("category"));

    for (const auto& category : categories)
    {
        // A backslash separates the levels of a category, so "A\B" gives two levels and "A" one.
        const auto levels = juce::StringArray::fromTokens (category, "\\", "");
        for (const auto& level : levels)
            EXPECT_TRUE (level.isNotEmpty() && level.trim() == level) << category;

        if (levels.size() == 1)
        {
            ++oneLevel;
        }
        else if (levels.size() == 2)
        {
            ++twoLevels;
            parents.insert (levels[0]);
            folders.insert (levels[0]);
        }
        // Every category is a folder and each two-level one adds its parent, so 26 categories plus
        // 2 parents make 28 folders only when no parent is itself a category, as checked below.
        folders.insert (category);
    }

    EXPECT_EQ (categories.size(), 26u);
    // Two one-level and 24 two-level categories account for all 26, leaving none deeper than two
    // levels.
    EXPECT_EQ (oneLevel, 2);
    EXPECT_EQ (twoLevels, 24);
    EXPECT_EQ (parents.size(), 2u);
    EXPECT_EQ (folders.size(), 28u);

    // A parent folder is never a category of its own.
    for (const auto& parent : parents)
        EXPECT_EQ (categories.count (parent), 0u) << parent;
}

TEST_F (FactoryBankTest, ProgramNamesMakeValidUniqueFileNames)
{
    ASSERT_NE (bank, nullptr);
    std::set<std::pair<juce::String, juce::String>> seen;

    for (auto* program : programs())
    {
        const auto name = program->getStringAttribute ("programname");
        const auto category = program->getStringAttribute ("category");
        SCOPED_TRACE ((category + " / " + name).toStdString());

        EXPECT_GT (name.length(), 0);
        // With printable ASCII only, each character is one byte, so this allows at most 33
        // characters.
        EXPECT_LE (name.getNumBytesAsUTF8(), (size_t) 33);
        for (auto c : name)
            EXPECT_TRUE (c >= 0x20 && c < 0x7f) << (int) c;
        EXPECT_FALSE (name.containsAnyOf ("\\/:*?\"<>|"));
        EXPECT_FALSE (name.endsWithChar ('.') || name.endsWithChar (' ') || name.startsWithChar (' '));
        // A preset file default.hrlprog (any case) would become the start-up program.
        EXPECT_FALSE (name.equalsIgnoreCase ("default"));

        // Uniqueness is checked on the category and name pair, so one name may appear in two
        // categories.
        EXPECT_TRUE (seen.insert ({ category, name }).second) << "duplicate";
    }
}

TEST_F (FactoryBankTest, NoTwoProgramsShareTheirParameterValues)
{
    ASSERT_NE (bank, nullptr);
    std::map<juce::String, juce::String> programBySound;

    for (auto* program : programs())
    {
        juce::String sound;
        for (const auto& id : storedParameters())
            sound << program->getDoubleAttribute (id) << ";";

        const auto name = program->getStringAttribute ("category") + " / "
                          + program->getStringAttribute ("programname");
        // On a repeat, emplace keeps the entry already there, so the message names the first
        // program with that sound.
        const auto [it, added] = programBySound.emplace (sound, name);
        EXPECT_TRUE (added) << name << " sounds like " << it->second;
    }
}

TEST_F (FactoryBankTest, KeepsTheExternalArpeggiatorSyncOff)
{
    ASSERT_NE (bank, nullptr);
    for (auto* program : programs())
        for (const auto& id : { ParameterIds::hostsync, ParameterIds::midiclocksync,
                                ParameterIds::miditriggerarp16sync })
            EXPECT_EQ (program->getDoubleAttribute (id), 0.0)
                << program->getStringAttribute ("programname") << " " << id;
}
