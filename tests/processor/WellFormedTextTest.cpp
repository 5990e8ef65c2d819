// Text that is not well-formed UTF-8, from outside: names in a folder, a
// file's bytes, XML character references. The framework's strings, built
// from a patched copy of its modules (cmake/juce-patches/), hold only
// well-formed UTF-8 whatever bytes they are made from, so its own code (the
// file dialogs' folder listings among it) never steps past a buffer; and the
// instrument's own reader of outside text (processor/OutsideText.h) tells
// well-formed UTF-8 from the rest, which it reads as UTF-16 or
// Windows-1252. Under AddressSanitizer a string that held such bytes makes
// these tests stop with a report.

#include "processor/OutsideText.h"
#include "support/HostileFiles.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>
#include <vector>

using namespace harlune;
using harlune::test::str;

namespace
{
const std::string replacement = "\xef\xbf\xbd"; // U+FFFD

bool isWellFormed (const juce::String& text)
{
    return isWellFormedUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** Malformed bytes, and what a string made from them holds: one U+FFFD for
    each ill-formed piece. The long tail gives a buffer sized by decoding
    something to write past. */
struct Malformed
{
    const char* what;
    std::string bytes;
    std::string wellFormed;
};

const std::string tail (70, 'A');
const std::string r = replacement;

const Malformed malformed[] = {
    { "overlong 0 (C0 80)", "note 60=6100\xc0\x80 " + tail, "note 60=6100" + r + r + " " + tail },
    { "overlong 0 in three bytes", "x\xe0\x80\x80" + tail, "x" + r + r + r + tail },
    { "overlong 0 in four bytes", "x\xf0\x80\x80\x80" + tail, "x" + r + r + r + r + tail },
    { "stray continuation bytes", "A\x80\x81 pad" + tail, "A" + r + r + " pad" + tail },
    { "a Windows code page name", "Na\xefve \x80\x81 pad.hrlprog", "Na" + r + "ve " + r + r + " pad.hrlprog" },
    { "Latin-1", "caf\xe9.hrlprog", "caf" + r + ".hrlprog" },
    { "FF", "\xff.hrlprog", r + ".hrlprog" },
    { "a surrogate", "\xed\xa0\x80.hrlprog", r + r + r + ".hrlprog" },
    { "beyond U+10FFFF", "\xf4\x90\x80\x80.hrlprog", r + r + r + r + ".hrlprog" },
    { "cut off before the extension", "x\xe2\x82.hrlprog", "x" + r + ".hrlprog" },
    { "cut off at the end", "end\xe2\x82", "end" + r },
    { "an overlong slash (C0 AF)", "x\xc0\xaf"
                                   "y",
      "x" + r + r + "y" },
};

/** Well-formed text, kept as it is: accents, CJK, a character beyond the
    Basic Multilingual Plane. */
const std::string wellFormedNames[] = { "Caf\xc3\xa9 \xc3\xa4rger.hrlprog", "\xe9\x9f\xb3\xe8\x89\xb2.hrlprog",
                                        "\xf0\x9f\x8e\xb9 keys.hrlprog" };
}

TEST (WellFormedText, EveryStringMadeFromUtf8BytesHoldsWellFormedUtf8)
{
    // Each way the framework makes a string from UTF-8 bytes.
    const std::pair<const char*, juce::String (*) (const std::string&)> makers[] = {
        { "from a pointer", [] (const std::string& b)
          { return juce::String (juce::CharPointer_UTF8 (b.c_str())); } },
        { "from a pointer, at most n characters",
          [] (const std::string& b)
          { return juce::String (juce::CharPointer_UTF8 (b.c_str()), b.size()); } },
        { "from start to end",
          [] (const std::string& b)
          { return juce::String (juce::CharPointer_UTF8 (b.c_str()), juce::CharPointer_UTF8 (b.c_str() + b.size())); } },
        { "fromUTF8 with a size", [] (const std::string& b)
          { return juce::String::fromUTF8 (b.c_str(), (int) b.size()); } },
        { "fromUTF8 to the end", [] (const std::string& b)
          { return juce::String::fromUTF8 (b.c_str()); } },
        { "from a std::string", [] (const std::string& b)
          { return juce::String (b); } },
        { "from a StringRef", [] (const std::string& b)
          { return juce::String (juce::StringRef (b.c_str())); } },
        { "appended",
          [] (const std::string& b)
          {
              juce::String appended;
              appended += b.c_str();
              return appended;
          } },
        { "appended, at most n characters",
          [] (const std::string& b)
          {
              juce::String appended;
              appended.appendCharPointer (juce::CharPointer_UTF8 (b.c_str()), b.size());
              return appended;
          } },
        { "substring of a path", [] (const std::string& b)
          { return juce::File ("/tmp/" + juce::String (b)).getFileName(); } },
    };

    for (const auto& [how, make] : makers)
    {
        for (const auto& m : malformed)
        {
            SCOPED_TRACE (std::string (how) + ": " + m.what);
            const auto text = make (m.bytes);
            EXPECT_TRUE (isWellFormed (text));
            EXPECT_EQ (m.wellFormed, text.toStdString());
        }

        for (const auto& name : wellFormedNames)
            EXPECT_EQ (name, make (name).toStdString()) << how;
    }

    // createStringFromData reads what the framework's check rejects as
    // Windows-1252, what it accepts as UTF-8: well-formed either way. Each
    // text stands in a buffer of its own size, with a byte-order mark in
    // front or without, so that a read past its end is one past the buffer.
    const auto fromData = [] (const std::string& bytes)
    {
        const std::vector<char> buffer (bytes.begin(), bytes.end());
        return juce::String::createStringFromData (buffer.data(), (int) buffer.size());
    };
    const std::string byteOrderMark = "\xef\xbb\xbf";
    for (const auto& m : malformed)
    {
        EXPECT_TRUE (isWellFormed (fromData (m.bytes))) << m.what;
        EXPECT_TRUE (isWellFormed (fromData (byteOrderMark + m.bytes))) << m.what;
    }
    EXPECT_EQ (str ("abc"), fromData (byteOrderMark + "abc"));
    EXPECT_EQ (juce::String(), fromData (byteOrderMark));

    // An empty range at the very end of a buffer, in each encoding.
    const std::vector<char> utf8 { 'a', 'b' };
    EXPECT_EQ (juce::String(), juce::String (juce::CharPointer_UTF8 (utf8.data() + 2), juce::CharPointer_UTF8 (utf8.data() + 2)));
    const std::vector<juce::CharPointer_UTF16::CharType> utf16 { 'a', 'b' };
    EXPECT_EQ (juce::String(), juce::String (juce::CharPointer_UTF16 (utf16.data() + 2), juce::CharPointer_UTF16 (utf16.data() + 2)));
}

TEST (WellFormedText, ACodePointThatIsNoCharacterIsWrittenAsTheReplacementCharacter)
{
    for (const juce::juce_wchar c : { 0xd800, 0xdfff, 0x110000, 0x1fffff, 0x400000, (int) 0x80000000 })
    {
        const auto text = juce::String ("a") + juce::String::charToString (c) + "b";
        EXPECT_EQ ("a" + replacement + "b", text.toStdString()) << std::hex << c;
    }

    // The framework's XML parser turns character references into such code
    // points; U+400000 would have been F0 80 80 80, which reads back as 0.
    const auto xml = juce::parseXML ("<a v=\"x&#x400000;&#x110000;&#xD800;&#x10FFFF;y\"/>");
    ASSERT_NE (nullptr, xml);
    EXPECT_EQ ("x" + r + r + r + "\xf4\x8f\xbf\xbfy", xml->getStringAttribute ("v").toStdString());
}

namespace
{
/** A folder under the test's HOME holding a file for every malformed name
    and every well-formed one, made from the raw bytes. */
struct FolderOfNames
{
    FolderOfNames()
    {
        const auto path = scratch.folder.getFullPathName().toStdString() + "/";
        for (const auto& m : malformed)
            test::writeRawFile (path + m.bytes, {});
        for (const auto& name : wellFormedNames)
            test::writeRawFile (path + name, {});
        test::writeRawFile (path + "F\xc0\x80 folder/inside.hrlprog", {});
    }

    test::ScratchFolder scratch;
};
}

TEST (WellFormedText, TheFrameworksFolderListingsGiveWellFormedNames)
{
    FolderOfNames names;
    std::set<std::string> expected;
    for (const auto& name : wellFormedNames)
        expected.insert (name);

    // The iterator and the wildcard test the file dialogs list folders with.
    std::set<std::string> listed;
    for (const auto& entry : juce::RangedDirectoryIterator (names.scratch.folder, true, "*.hrlprog"))
    {
        const auto name = entry.getFile().getFileName();
        EXPECT_TRUE (isWellFormed (name));
        EXPECT_TRUE (isWellFormed (entry.getFile().getFullPathName()));
        listed.insert (name.toStdString());
    }
    for (const auto& name : expected)
        EXPECT_EQ (1u, listed.count (name)) << name;

    // The dialogs' own list, filled on a thread of its own.
    juce::TimeSliceThread thread ("listing");
    thread.startThread();
    juce::WildcardFileFilter filter ("*.hrlprog", "*", "presets");
    juce::DirectoryContentsList list (&filter, thread);
    list.setDirectory (names.scratch.folder, true, true);
    for (int i = 0; i < 500 && list.isStillLoading(); ++i)
        juce::Thread::sleep (10);
    ASSERT_FALSE (list.isStillLoading());

    std::set<std::string> shown;
    for (int i = 0; i < list.getNumFiles(); ++i)
    {
        const auto name = list.getFile (i).getFileName();
        EXPECT_TRUE (isWellFormed (name));
        shown.insert (name.toStdString());
    }
    for (const auto& name : expected)
        EXPECT_EQ (1u, shown.count (name)) << name;

    list.setDirectory ({}, false, false);
    thread.stopThread (2000);
}

TEST (WellFormedText, TheCheckTakesWellFormedUtf8Only)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "note 60=6100", true },
        { "the edges of each length", "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true },
        { "around the surrogates", "\xed\x9f\xbf\xee\x80\x80", true },
        { "a 0 byte", std::string ("a\0b", 3), false },
        { "a 0 byte among plain text", std::string ("abcdefghij\0klmnopqrstuvw", 24), false },
        { "a stray byte among plain text", "abcdefghijk\x80lmnopqrstuvw", false },
        { "plain text", "abcdefghijklmnopqrstuvwxyz0123456789", true },
        { "a lone surrogate", "\xed\xa0\x80", false },
        { "C1, an overlong lead", "\xc1\xbf", false },
        { "F5, beyond U+10FFFF", "\xf5\x80\x80\x80", false },
        { "a lead byte alone at the end", "abc\xc3", false },
        { "a lead byte before ASCII", "\xe2"
                                      "abc",
          false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.wellFormed, isWellFormedUtf8 (c.bytes.data(), c.bytes.size())) << c.what;

    for (const auto& m : malformed)
        EXPECT_FALSE (isWellFormedUtf8 (m.bytes.data(), m.bytes.size())) << m.what;
}

namespace
{
/** Units as UTF-16 bytes of the given byte order, its byte-order mark first. */
std::string utf16 (std::initializer_list<unsigned> units, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const auto u : units)
    {
        const char high = (char) (u >> 8), low = (char) (u & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }
    return bytes;
}
}

TEST (WellFormedText, TextFromOutsideIsUtf8OrUtf16OrElseWindows1252)
{
    const std::string euro = "\xe2\x82\xac";
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string text; // as UTF-8
    };
    const std::vector<Case> cases = {
        { "empty", "", "" },
        { "UTF-8", wellFormedNames[0] + wellFormedNames[1] + wellFormedNames[2], wellFormedNames[0] + wellFormedNames[1] + wellFormedNames[2] },
        { "a UTF-8 byte-order mark", "\xef\xbb\xbf<qel/>", "<qel/>" },
        { "a UTF-8 byte-order mark before Windows-1252", "\xef\xbb\xbf"
                                                         "Caf\xe9",
          "Caf\xc3\xa9" },
        { "Latin-1", "Caf\xe9 M\xfcller", "Caf\xc3\xa9 M\xc3\xbcller" },
        { "one byte", "\xe9", "\xc3\xa9" },
        { "Windows-1252's own characters", "\x80\x85\x8a\x9f\xa0\xff", euro + "\xe2\x80\xa6\xc5\xa0\xc5\xb8\xc2\xa0\xc3\xbf" },
        { "the bytes Windows-1252 leaves out", "\x81\x8d\x8f\x90\x9d", "\x07\x07\x07\x07\x07" },
        { "UTF-8 up to a 0 byte", std::string ("Caf\xc3\xa9\0\xff", 7), "Caf\xc3\xa9" },
        { "Windows-1252 up to a 0 byte", std::string ("Caf\xe9\0\xc3\xa9", 7), "Caf\xc3\xa9" },
        { "a 0 byte first", std::string ("\0abc", 4), "" },
        { "overlong 0 (C0 80)", "a\xc0\x80", "a\xc3\x80" + euro },
        { "overlong 0 in three bytes", "a\xe0\x80\x80", "a\xc3\xa0" + euro + euro },
        { "a surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0" + euro },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\x07" + euro + euro },
        { "cut off at the end", "end\xe2\x82", "end\xc3\xa2\xe2\x80\x9a" },
        { "UTF-16 LE", utf16 ({ 'C', 0xe9, 0x97f3, 0xd83c, 0xdfb9 }, false), "C\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb9" },
        { "UTF-16 BE", utf16 ({ 'C', 0xe9, 0x97f3, 0xd83c, 0xdfb9 }, true), "C\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb9" },
        { "UTF-16, unpaired surrogates", utf16 ({ 0xd800, 'a', 0xdc00, 0xdbff, 0xdbff, 0xdfff, 0xd83c }, false),
          replacement + "a" + replacement + replacement + "\xf4\x8f\xbf\xbf" + replacement },
        { "UTF-16 up to a 0 unit", utf16 ({ 'a', 0x100, 0, 'b' }, true), "a\xc4\x80" },
        { "UTF-16, an odd last byte", utf16 ({ 'a', 'b' }, false) + "c", "ab" },
        { "UTF-16, only the mark", "\xfe\xff", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = textFromOutside (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (c.text, text.toStdString());
        EXPECT_TRUE (isWellFormed (text));
    }

    // Whatever the bytes, the text is well-formed.
    for (const auto& m : malformed)
        EXPECT_TRUE (isWellFormed (textFromOutside (m.bytes.data(), m.bytes.size()))) << m.what;
}
