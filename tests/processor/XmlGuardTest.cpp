#include "processor/XmlGuard.h"
#include "support/JuceGTest.h"

#include <set>
#include <string>

using namespace harlune;

namespace
{
juce::String repeat (const char* piece, int times)
{
    juce::String text;
    text.preallocateBytes ((size_t) times * std::strlen (piece) + 1);
    for (int i = 0; i < times; ++i)
        text << piece;
    return text;
}

juce::String nested (int depth) { return repeat ("<a>", depth) + repeat ("</a>", depth); }

/** A parsed tree as one string: the characters of its values and texts as
    they are, but the white space of its texts (the parser drops a text of
    nothing but white space, and one character from a reference decides
    that), its markup (names, brackets, quotes) beyond U+10FFFF, where no
    character is. */
void describe (const juce::XmlElement& e, std::u32string& out)
{
    const auto markup = [&out] (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            out += (char32_t) (0x110000 + (juce::uint32) *p);
    };
    const auto characters = [&out] (const juce::String& text, bool withoutWhiteSpace)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (! withoutWhiteSpace || ! p.isWhitespace())
                out += (char32_t) *p;
    };

    if (e.isTextElement())
    {
        characters (e.getText(), true);
        return;
    }

    markup ("<" + e.getTagName());
    for (int i = 0; i < e.getNumAttributes(); ++i)
    {
        markup (" " + e.getAttributeName (i) + "=\"");
        characters (e.getAttributeValue (i), false);
        markup ("\"");
    }
    markup (">");
    for (auto* child : e.getChildIterator())
        describe (*child, out);
    markup ("</" + e.getTagName() + ">");
}

/** Whether the guard's reading of a text is the parser's but that each
    U+FFFD stands for one character of the parser's or none. */
bool readsAlikeButForReplacements (const juce::XmlElement& guarded, const juce::XmlElement& framework)
{
    std::u32string g, f;
    describe (guarded, g);
    describe (framework, f);

    std::set<size_t> reachable { 0 }; // how much of f the characters of g so far stand for
    for (const auto c : g)
    {
        std::set<size_t> next;
        for (const auto j : reachable)
        {
            if (c == 0xfffd)
                next.insert (j);
            if (j < f.size() && (c == f[j] || (c == 0xfffd && f[j] < 0x110000)))
                next.insert (j + 1);
        }
        reachable.swap (next);
    }
    return reachable.count (f.size()) != 0;
}

/** Element levels of a parsed tree, counting the root. */
int treeDepth (const juce::XmlElement& e)
{
    int deepest = 0;
    for (auto* child : e.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, treeDepth (*child));
    return deepest + 1;
}
}

TEST (XmlGuard, TheInstrumentsOwnFilesPass)
{
    juce::XmlElement state ("qel");
    auto* program = state.createNewChildElement ("programs")->createNewChildElement ("program");
    program->setAttribute ("programname", "Rock & Roll <\"live\">\n");
    auto* table = program->createNewChildElement ("tuningtable");
    for (int note = 0; note < 128; ++note)
        table->createNewChildElement ("entry")->setAttribute ("tuning", note);
    state.createNewChildElement ("midimap")->createNewChildElement ("map")->setAttribute ("param", 10);

    for (const auto& text : { state.toString(), state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) })
    {
        EXPECT_TRUE (isSafeToParseXml (text));
        const auto parsed = parseOutsideXml (text);
        ASSERT_NE (nullptr, parsed);
        EXPECT_TRUE (parsed->isEquivalentTo (&state, false));
    }
}

TEST (XmlGuard, RefusesWhatTheParserCannotSurvive)
{
    struct Case
    {
        const char* what;
        juce::String text;
        bool safe;
    };
    const Case cases[] = {
        { "256 levels", nested (256), true },
        { "257 levels", nested (257), false },
        { "deep and closed", "<qel>" + nested (100000) + "</qel>", false },
        { "deep and never closed", "<qel>" + repeat ("<a x='1'>", 100000), false },
        { "deep behind comments", "<qel>" + repeat ("<a><!-- </a> -->", 1000), false },
        { "deep with end tags inside values", repeat ("<a p=\"</q>\">", 1000), false },
        { "deep inside an entity reference", "<qel>&" + repeat ("<a>", 100000) + ";</qel>", false },
        { "shallow inside an entity reference", "<qel>&<a><b>;</qel>", true },
        { "end tags inside an entity name", "<qel>" + repeat ("<a>&</a>;", 1000) + "</qel>", false },
        { "end tags inside CDATA", "<qel>" + repeat ("<a><![CDATA[</a>]]>", 1000), false },
        { "end tags swallowed by a character reference", "<qel>" + repeat ("<a>&#x</a>", 1000), false },
        { "DOCTYPE", "<!DOCTYPE qel [ <!ENTITY x \"12x;&\"> ]><qel>&x;</qel>", false },
        { "DOCTYPE after the header", "<?xml version=\"1.0\"?> <!DOCTYPE qel><qel/>", false },
        { "character reference at the end", "<qel a=\"&#x", false },
        { "character reference at the end of text", "<qel>&#x12", false },
        { "text behind a processing instruction", "<qel><?pi?>text</qel>", false },
        { "a processing instruction behind text", "<qel>text<?pi?></qel>", true },
        { "a processing instruction before an element", "<qel> <?pi?><a/></qel>", true },
        { "empty", "", true },
        { "malformed header", "<?xml version=\"1.0\"" + nested (1000), true }, // the parser reads nothing
        { "flat", "<qel>" + repeat ("<a></a>", 100000) + "</qel>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.safe, isSafeToParseXml (c.text));
        if (! c.safe)
        {
            EXPECT_EQ (nullptr, parseOutsideXml (c.text));
        }
    }
}

// For every text the parser reads without error, the nesting the guard works
// out is the depth of the parsed tree (one less when the deepest element was
// written empty), however damaged the markup around it.
TEST (XmlGuard, FollowsTheParsersReadingOfDamagedMarkup)
{
    const char* const pieces[] = { "<a>", "</a>", "<b x='1'>", "<c/>", "</>", "<", ">", "/>", "\"", "'", "=", "x",
                                   " ", "&", ";", "&amp;", "&lt;", "&#60;", "&#x3c;", "&<a>", "&<b><c/>", "<!--",
                                   "-->", "<![CDATA[", "]]>", "<?", "?>", "\r\n", "<d y=\"&<e>;\">", "</d>" };
    juce::Random random (42);
    int parsedTexts = 0;

    for (int i = 0; i < 20000; ++i)
    {
        juce::String text ("<qel>");
        for (int n = random.nextInt (60); --n >= 0;)
            text << pieces[random.nextInt ((int) std::size (pieces))];
        if (random.nextBool())
            text << "</qel>";

        // (The parser itself would never return from some of them.)
        if (! isSafeToParseXml (text, 1000))
            continue;

        const auto parsed = juce::parseXML (text);
        if (parsed == nullptr)
            continue;

        ++parsedTexts;
        const int depth = treeDepth (*parsed);
        EXPECT_TRUE (isSafeToParseXml (text, depth)) << text;
        if (depth >= 2)
        {
            EXPECT_FALSE (isSafeToParseXml (text, depth - 2)) << text;
        }
    }

    EXPECT_GT (parsedTexts, 1000);
}

// A numeric character reference that names no character (0, a surrogate,
// anything beyond U+10FFFF however large, anything but its digits before
// the ';', more digits than the parser reads) reads as U+FFFD, wherever it
// stands and however it ends, and leaves the rest of the text read as before.
TEST (XmlGuard, AReferenceThatNamesNoCharacterReadsAsTheReplacementCharacter)
{
    const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    struct Case
    {
        const char* text;
        const char* attribute; // of the root; the rest is the root's text
        const char* content;
    };
    const Case cases[] = {
        { "<a v=\"x&#0;y\"/>", "x#y", "" },
        { "<a v=\"&#x0;&#x00000000;\"/>", "##", "" },
        { "<a v=\"&#4294967296;\"/>", "#", "" }, // 0 in 32 bits
        { "<a v=\"&#x400000;\">t&#x110000;u&#xD800;&#57343;</a>", "#", "t#u##" },
        { "<a v=\"&#xFFFFFFFF;&#x10FFFF;&#65;\"/>", "#\xf4\x8f\xbf\xbf"
                                                    "A",
          "" },
        { "<a v=\"&#x400000\" w=\"/>", "# w=", "" },                        // the quote ends the number, and is read with it
        { "<a v=\"p\">&#x4000000000;</a>", "p", "#0;" },                    // the ninth digit ends it
        { "<a v=\"p\">&#1234567890123;</a>", "p", "#;" },                   // the thirteenth character ends it
        { "<a v=\"p\">&<b w=\"&#x110000 \"/>;</a>", "p", "" },              // inside an entity's name, read as an element
        { "<a v=\"1&#4294967349;5\">/x&#4294967343;y</a>", "1#5", "/x#y" }, // '5' and '/' in 32 bits
        { "<a v=\"&#1a;&#9:;&#0e;\"/>", "###", "" },                        // the parser's sums: ';', 'd', '5'
        { "<a v=\"p\">&#x35g;&#0000000000053;</a>", "p", "#;#;" },          // '5' ended by 'g', 5 by the 13th digit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parsed = parseOutsideXml (juce::CharPointer_UTF8 (c.text));
        ASSERT_NE (nullptr, parsed);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (c.attribute)).replace ("#", replacement), parsed->getStringAttribute ("v"));
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (c.content)).replace ("#", replacement), parsed->getAllSubText());
    }

    const auto nestedEntity = parseOutsideXml ("<a v=\"p\">&<b w=\"&#x110000 \"/>;</a>");
    ASSERT_NE (nullptr, nestedEntity->getChildByName ("b"));
    EXPECT_EQ (replacement, nestedEntity->getChildByName ("b")->getStringAttribute ("w"));

    // Beside damaged markup of every kind: whatever the parser makes of a
    // text, the guard's reading is the same, but that where a reference
    // names no character it reads U+FFFD and the parser one character of
    // its own making (none for 0, which the framework drops).
    const char* const pieces[] = { "<a>", "</a>", "<b x='1'>", "<c/>", "<", ">", "/>", "\"", "'", "=", "x", " ", "&", ";",
                                   "&<a>", "&<b><c/>", "<d y=\"", "\">", "</d>", "&#x110000;", "&#x400000", "&#55296;",
                                   "&#x123456789;", "&#12345678901234;", "&#xD800", "&#1", "0", "9", "f", "&#4294967349;" };
    juce::Random random (23);
    int compared = 0;
    for (int i = 0; i < 20000; ++i)
    {
        juce::String text ("<qel>");
        for (int n = random.nextInt (40); --n >= 0;)
            text << pieces[random.nextInt ((int) std::size (pieces))];
        text << "</qel>";

        if (! isSafeToParseXml (text, 1000))
            continue;

        const auto framework = juce::parseXML (text);
        const auto guarded = parseOutsideXml (text);
        ASSERT_EQ (framework == nullptr, guarded == nullptr) << text;
        if (framework == nullptr)
            continue;

        ++compared;
        EXPECT_TRUE (readsAlikeButForReplacements (*guarded, *framework)) << text;
    }
    EXPECT_GT (compared, 1000);
}
