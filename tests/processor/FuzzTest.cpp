// Damaged input must only ever lead to the documented fallbacks: thousands of
// mutated host chunks, preset files and tuning files, and after each the
// processor's parameters, tuning table and voice tunings still make sense
// and it still renders finite audio. Loading never writes into the presets.

#include "processor/PresetFolder.h"
#include "support/CoreFixture.h"

#include <map>
#include <string>
#include <vector>

using namespace harlune;

namespace
{
//==============================================================================
// Mutations of a valid text. Everything is driven by one seeded generator,
// so a failure can be replayed.

const char* const nastyNumbers[] = {
    "",
    "abc",
    "1e308",
    "-1e308",
    "nan",
    "-nan",
    "NaN",
    "inf",
    "-inf",
    "INF",
    "1e38",
    "3.5e38",
    "-3.5e38",
    "1e-45",
    "-1",
    "2",
    "-0",
    "99999999999999999999999",
    "-99999999999",
    "2147483648",
    "0.5abc",
    "1e",
    "--1",
    "+.5",
    "1,5",
    " 0.5 ",
    "0x10",
    "&#x41;",
    "&amp;",
    "1e30",
    "-1e30",
    "4294967296",
};

// Positions of one double-quoted attribute in a text: nameStart is the first character of its
// name, valueStart the first character after the opening quote, valueEnd the closing quote.
// Erasing from nameStart through valueEnd removes the whole attribute.
struct Attribute
{
    size_t nameStart, valueStart, valueEnd; // valueEnd: the closing quote
};

// Finds each name="value" pair by searching for =" and walking back over letters, digits and
// underscores. In <program volume="0.9"/> the = is at 15, so nameStart is 9, valueStart 17 and
// valueEnd 20. Single-quoted attributes are never found.
std::vector<Attribute> findAttributes (const std::string& text)
{
    std::vector<Attribute> found;
    for (auto equals = text.find ("=\""); equals != std::string::npos; equals = text.find ("=\"", equals + 2))
    {
        auto nameStart = equals;
        while (nameStart > 0 && (std::isalnum ((unsigned char) text[nameStart - 1]) || text[nameStart - 1] == '_'))
            --nameStart;
        const auto close = text.find ('"', equals + 2);
        // An opening quote with no closing one ends the scan, so the attributes before it are
        // still returned.
        if (close == std::string::npos)
            break;
        // An =" with no name directly before it, such as after a space, is skipped.
        if (nameStart < equals)
            found.push_back ({ nameStart, equals + 2, close });
    }
    return found;
}

std::string nested (int depth, bool closed)
{
    std::string text;
    // Each level adds three characters for <a> and four for </a>.
    text.reserve ((size_t) depth * 7);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    if (closed)
        for (int i = 0; i < depth; ++i)
            text += "</a>";
    return text;
}

std::string randomBytes (juce::Random& random, int length)
{
    std::string bytes ((size_t) length, '\0');
    for (auto& b : bytes)
        b = (char) random.nextInt (256);
    return bytes;
}

// Uniform index below size. Callers pass only non-empty sizes, because Random::nextInt needs a
// positive bound.
int pick (juce::Random& random, size_t size) { return random.nextInt ((int) size); }

// Applies one of nine damages, chosen uniformly. Cases 3 and 4 share a body, so replacing values
// is twice as likely as any other damage.
std::string mutateOnce (const std::string& text, juce::Random& random)
{
    auto result = text;
    // Re-evaluated on each call against the current result, so it yields 0 to result.size()
    // inclusive and is always a valid insert or resize point.
    const auto position = [&]
    { return (size_t) random.nextInt ((int) result.size() + 1); };

    switch (random.nextInt (9))
    {
        case 0: // truncated
            result.resize (position());
            break;

        case 1: // bytes changed
            // One to eight bytes are overwritten; the empty check keeps the index bound positive.
            for (int n = 1 + random.nextInt (8); --n >= 0 && ! result.empty();)
                result[(size_t) random.nextInt ((int) result.size())] = (char) random.nextInt (256);
            break;

        case 2: // attributes removed
        {
            auto attributes = findAttributes (result);
            for (int n = 1 + random.nextInt (6); --n >= 0 && ! attributes.empty();)
            {
                const auto a = attributes[(size_t) pick (random, attributes.size())];
                result.erase (a.nameStart, a.valueEnd + 1 - a.nameStart);
                // Attributes are looked up again after each erase, because the erase shifts every
                // offset behind it.
                attributes = findAttributes (result);
            }
            break;
        }

        case 3: // values made no number, huge or not finite
        case 4:
        {
            auto attributes = findAttributes (result);
            // Either a few values or about a quarter of them; with 20 attributes the second choice
            // replaces 20 / 4 + 1 = 6.
            const int count = random.nextBool() ? 1 + random.nextInt (4) : (int) attributes.size() / 4 + 1;
            for (int n = count; --n >= 0 && ! attributes.empty();)
            {
                const auto a = attributes[(size_t) pick (random, attributes.size())];
                result.replace (a.valueStart, a.valueEnd - a.valueStart,
                                nastyNumbers[pick (random, std::size (nastyNumbers))]);
                attributes = findAttributes (result);
            }
            break;
        }

        case 5: // nested elements, closed or not
        {
            // 5000 levels reaches far deeper than any real preset nests.
            const int depths[] = { 3, 300, 5000 };
            result.insert (position(), nested (depths[random.nextInt (3)], random.nextBool()));
            break;
        }

        case 6: // garbage
            result = random.nextBool() ? randomBytes (random, random.nextInt (400))
                                       : "<qel>" + randomBytes (random, random.nextInt (400));
            break;

        case 7: // a piece repeated somewhere else
        {
            const auto from = position();
            // Because from is at most the size, substr cannot throw; it clamps the length at the
            // end of the text.
            const auto piece = result.substr (from, (size_t) random.nextInt (2000));
            result.insert (position(), piece);
            break;
        }

        default: // characters that mean something to XML
        {
            const char* const marks[] = { "<", ">", "/>", "</", "\"", "'", "&", "&lt;", "<!--", "-->", "<![CDATA[",
                                          "]]>", "<?", "?>", "=", "\0", "&#x", "&#12345678901234" };
            const std::string mark = marks[pick (random, std::size (marks))];
            result.insert (position(), mark.empty() ? std::string (1, '\0') : mark);
            break;
        }
    }

    return result;
}

// At least one damage, and each further one follows with chance 1/3, so an input gets 1.5 damages
// on average.
std::string mutate (const std::string& text, juce::Random& random)
{
    auto result = mutateOnce (text, random);
    while (random.nextInt (3) == 0)
        result = mutateOnce (result, random);
    return result;
}

//==============================================================================
/** A host chunk around text. */
juce::MemoryBlock chunk (const std::string& text)
{
    // Header of two little-endian 32-bit ints, a fixed tag and then the text length, followed by
    // the text and one zero byte.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** A host chunk around text; now and then with a damaged header. */
juce::MemoryBlock chunk (const std::string& text, juce::Random& random)
{
    auto block = chunk (text);
    // The block holds at least nine bytes, so both header words are in range. They are written
    // directly, so values go through swapIfBigEndian to match what writeInt produced.
    auto* header = static_cast<juce::uint32*> (block.getData());

    if (random.nextInt (20) == 0)
        header[0] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) random.nextInt());

    // A length too long, zero, negative, or random; each has chance 1/40 per chunk.
    const int lengths[] = { (int) text.size() * 2 + 10, 0, -1, random.nextInt() };
    if (random.nextInt (10) == 0)
        header[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) lengths[random.nextInt (4)]);

    // Truncation comes after the header edits, so it can also cut into the header itself.
    if (random.nextInt (10) == 0)
        block.setSize ((size_t) random.nextInt ((int) block.getSize() + 1));
    return block;
}

std::string bytesOf (const juce::String& text) { return text.toStdString(); }

std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString().toStdString();
}

/** Every file below folder with its size and time of last change. */
std::map<juce::String, std::pair<juce::int64, juce::int64>> snapshot (const juce::File& folder)
{
    // Recursive, with folders included, keyed by full path; a changed size or modification time of
    // any entry makes two snapshots differ.
    std::map<juce::String, std::pair<juce::int64, juce::int64>> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        files[entry.getFile().getFullPathName()] = { entry.getFileSize(), entry.getModificationTime().toMilliseconds() };
    return files;
}

//==============================================================================
struct FuzzTest : test::CoreFixture
{
    /** Empty when all is well, else what is wrong. */
    juce::String problems()
    {
        for (auto* parameter : core->getParameters())
        {
            const float v = parameter->getValue();
            // Written as a negated range test so that NaN, for which both comparisons are false,
            // also counts as a problem.
            if (! (v >= 0.0f && v <= 1.0f))
                return parameter->getName (64) + " = " + juce::String (v);
        }

        // Only the first problem found is reported, checked in this order: parameters, then tuning
        // table, then voice tunings.
        for (int note = 0; note < SynthParams::tuningTableSize; ++note)
            if (! SynthParams::isTuningInRange (tuningTable()[note]))
                return "tuning of note " + juce::String (note) + " = " + juce::String (tuningTable()[note]);

        for (int i = 0; i < VoiceTuningList::count; ++i)
        {
            const auto& t = voiceTuning (i);
            for (float v : { t.cutoff, t.detune, t.attack, t.decay, t.release, t.cutoffOffset, t.detuneOffset,
                             t.attackFactor, t.decayFactor, t.releaseFactor })
                if (! std::isfinite (v))
                    return "voice tuning " + juce::String (i) + " has " + juce::String (v);
        }

        return {};
    }

    /** Checks after each input; plays a short chord every so often. */
    bool stillSane (const std::string& input, int iteration, const char* kind)
    {
        auto problem = problems();
        // Rendering costs the most, so a chord is played only on every 16th input and only when
        // nothing else is wrong.
        if (problem.isEmpty() && iteration % 16 == 0 && ! test::playChord (*core, 0.05, 0.02).finite)
            problem = "the audio is not finite";

        if (problem.isEmpty())
            return true;

        // The input is cut to 600 characters so a failure message stays readable.
        ADD_FAILURE() << kind << " " << iteration << ": " << problem << "\nafter:\n"
                      << input.substr (0, 600) << (input.size() > 600 ? "..." : "");
        return false;
    }

    // Fixed seed: each test starts from the same sequence, so a failing iteration can be replayed.
    juce::Random random { 0x5eed };
};
}

TEST_F (FuzzTest, DamagedHostChunks)
{
    // A state with every part present: tuning table, voice tunings, MIDI map.
    core->loadPresetFile (listPresetFiles (*core)[7]);
    // Notes are shifted by a quarter, which differs from the default table, so a state that
    // restored nothing is visible in the table.
    for (int note = 0; note < SynthParams::tuningTableSize; ++note)
        tuningTable()[note] = (float) note + 0.25f;
    voiceTuning (1).setCutoff (0.7f);
    store().controllerMap[21] = 30;
    // One line without a header, so every mutation works on the state text itself.
    const auto state = bytesOf (core->createStateXml ({})->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    for (int i = 0; i < 2500; ++i)
    {
        const auto input = mutate (state, random);
        const auto block = chunk (input, random);
        core->setStateInformation (block.getData(), (int) block.getSize());
        // The loop stops at the first insane state, so one fault yields one failure instead of
        // thousands.
        if (! stillSane (input, i, "chunk"))
            break;
    }

    EXPECT_TRUE (test::playChord (*core, 0.2, 0.1).finite);
}

TEST_F (FuzzTest, DamagedPresetFilesNeverTouchThePresets)
{
    test::ScratchFolder scratch;
    const auto presetFolder = juce::File (core->getPresetFolder());
    const auto before = snapshot (presetFolder);
    const auto factory = listPresetFiles (*core);
    // The folder must hold exactly 358 presets; the damaged copies are written to the scratch
    // folder, never into it.
    ASSERT_EQ (358, factory.size());

    const auto file = scratch.folder.getChildFile ("Damaged.hrlprog");
    for (int i = 0; i < 1500; ++i)
    {
        const auto input = mutate (fileBytes (factory[random.nextInt (factory.size())]), random);
        file.replaceWithData (input.data(), input.size());
        core->loadPresetFile (file);
        // Every hundredth iteration loads a real preset, so later damaged loads start from a
        // changed state rather than the same one.
        if (i % 100 == 0)
            core->loadPresetFile (factory[random.nextInt (factory.size())]);
        if (! stillSane (input, i, "preset"))
            break;
    }

    EXPECT_TRUE (test::playChord (*core, 0.2, 0.1).finite);
    // Loading, even of damaged files, must leave every size and modification time in the preset
    // folder as it was.
    EXPECT_TRUE (before == snapshot (presetFolder));
}

TEST_F (FuzzTest, DamagedTuningFiles)
{
    test::ScratchFolder scratch;
    std::string tun = "; a tuning\r\n[Scale Begin]\r\nFormat= \"AnaMark-TUN\"\r\n[Tuning]\r\n";
    // Integer cents in [Tuning] and fractional ones in [Exact Tuning]: note 60 gets 6007 and
    // 5997.25.
    for (int note = 0; note < 128; ++note)
        tun += "note " + std::to_string (note) + "=" + std::to_string (note * 100 + 7) + "\r\n";
    tun += "[Exact Tuning]\r\nbasefreq = 8.1757989156\r\n";
    for (int note = 0; note < 128; ++note)
        tun += "note " + std::to_string (note) + "= " + std::to_string (note * 100 - 3) + ".25\r\n";
    tun += "[Scale End]\r\n";

    const char* const lines[] = { "note 60=1e308", "note 60=nan", "note 60=inf", "note 64=3.5e38", "note 67=1e30",
                                  "note 2147483648=5", "note -2147483649=5", "note 60=1e-45", "note==", "note" };

    const auto file = scratch.folder.getChildFile ("Damaged.tun");
    for (int i = 0; i < 1500; ++i)
    {
        auto input = mutate (tun, random);
        if (random.nextBool())
        {
            const auto at = input.find ("[Exact Tuning]");
            // at + 16 skips the 14-character header and its line break, so the line lands at the
            // start of the section. The position is clamped if a mutation cut the text short; with
            // no header left, the line is appended.
            input.insert (at == std::string::npos ? input.size() : std::min (at + 16, input.size()),
                          std::string (lines[pick (random, std::size (lines))]) + "\r\n");
        }
        file.replaceWithData (input.data(), input.size());
        core->loadTuningFile (file);
        if (! stillSane (input, i, "tuning file"))
            break;
    }

    EXPECT_TRUE (test::playChord (*core, 0.2, 0.1).finite);
}

// Text the XML parser would not survive is treated as text that does not
// parse: a chunk then only resets the voice tunings, a preset file only
// becomes the current path.
TEST_F (FuzzTest, HostileXmlIsTreatedAsUnparsable)
{
    test::ScratchFolder scratch;
    const std::string program = "<programs><program volume='0.9'/></programs>";
    const std::string hostile[] = {
        "<qel>" + program + nested (100000, true) + "</qel>",
        "<qel>" + program + nested (100000, false),
        "<qel>" + program + "&" + nested (100000, false) + ";</qel>",
        "<!DOCTYPE qel [ <!ENTITY x \"12x;&\"> ]><qel>" + program + "&x;</qel>",
        "<qel>" + program + "<?pi?>text</qel>",
    };

    // Volume and program name are set first, so the last two checks show that no hostile input
    // changed them.
    set (ParameterIds::volume, 0.3f);
    core->changeProgramName (0, "Kept");
    const auto file = scratch.folder.getChildFile ("Hostile.hrlprog");

    for (const auto& text : hostile)
    {
        SCOPED_TRACE (text.substr (0, 60));
        // The cutoff is moved off its default before each chunk, so the check below shows that the
        // chunk reset the voice tunings.
        voiceTuning (0).setCutoff (0.9f);
        const auto block = chunk (text);
        core->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_TRUE (allVoiceTuningsDefault());

        // Set again before the file load, so the check below shows that a preset load leaves voice
        // tunings alone.
        voiceTuning (0).setCutoff (0.9f);
        file.replaceWithData (text.data(), text.size());
        core->loadPresetFile (file);
        EXPECT_EQ (file.getFullPathName(), core->getCurrentProgramPath());
        EXPECT_EQ (0.9f, voiceTuning (0).cutoff);

        EXPECT_FLOAT_EQ (0.3f, value (ParameterIds::volume));
        EXPECT_EQ (juce::String ("Kept"), core->getCurrentProgramName());
    }
}
