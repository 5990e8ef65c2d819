#include "processor/XmlGuard.h"

#include <cstring>
#include <vector>

namespace harlune
{

namespace
{
    using juce::CharacterFunctions;
    using juce::CharPointer_ASCII;

    /** A numeric character reference that names no character: where the
        characters the parser reads as its digits stand in the text (byte
        offsets), and whether they are hex. */
    struct BadReference
    {
        size_t digitsStart, digitsEnd;
        bool hex;
    };

    /** Walks a text the way juce::XmlDocument reads it (header, start tags,
        attributes, entities, comments, CDATA, text, end tags), step for
        step, but keeps only how deeply the parser would be nested and where
        it would read a character reference that names no character. Where
        the parser recurses this walk loops, so it needs no stack of its own. */
    class NestingProbe
    {
    public:
        NestingProbe (juce::String::CharPointerType text, int limit) : input (text),
                                                                       textStart (text.getAddress()),
                                                                       maxDepth (limit) {}

        /** Filled by isSafe(), in the order they stand in the text. */
        std::vector<BadReference> badReferences;

        bool isSafe()
        {
            if (input.isEmpty())
                return true;

            skipNextWhiteSpace();

            if (CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                const auto headerEnd = CharacterFunctions::find (input, CharPointer_ASCII ("?>"));
                if (headerEnd.isEmpty())
                    return true; // the parser stops at a malformed header

                input = headerEnd + 2;
                skipNextWhiteSpace();
            }

            // The parser expands a DOCTYPE's entities recursively, without
            // limit: one that names itself never ends.
            if (CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                return false;

            return readElement (0) != Outcome::refused;
        }

    private:
        enum class Outcome
        {
            none,
            element,
            refused
        };
        enum class StartTag
        {
            none,
            empty,
            open,
            refused
        };
        enum class Step
        {
            next,
            opened,
            closed,
            refused
        };

        /** One element with everything inside it, whose children sit one
            level below depth. */
        Outcome readElement (int depth)
        {
            switch (readStartTag())
            {
                case StartTag::none: return Outcome::none;
                case StartTag::empty: return Outcome::element;
                case StartTag::refused: return Outcome::refused;
                case StartTag::open: break;
            }

            int level = depth + 1;
            if (level > maxDepth)
                return Outcome::refused;

            while (level > depth)
            {
                switch (readChild (level))
                {
                    case Step::next: break;
                    case Step::closed: --level; break;
                    case Step::opened:
                        if (++level > maxDepth)
                            return Outcome::refused;
                        break;
                    case Step::refused: return Outcome::refused;
                }
            }

            return Outcome::element;
        }

        /** A start tag with its attributes. */
        StartTag readStartTag()
        {
            skipNextWhiteSpace();
            if (outOfData || *input != '<')
                return StartTag::none;

            ++input;
            auto endOfToken = findEndOfToken (input);
            if (endOfToken == input)
            {
                skipNextWhiteSpace();
                endOfToken = findEndOfToken (input);
                if (endOfToken == input)
                    return StartTag::none;
            }
            input = endOfToken;

            for (;;)
            {
                skipNextWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return StartTag::empty;
                }

                if (c == '>')
                {
                    ++input;
                    return StartTag::open;
                }

                if (isIdentifierChar (c))
                {
                    input = findEndOfToken (input);
                    skipNextWhiteSpace();

                    if (readNextChar() != '=')
                        return StartTag::empty;

                    skipNextWhiteSpace();
                    if (*input == '"' || *input == '\'')
                    {
                        if (! readQuotedString())
                            return StartTag::refused;
                        continue;
                    }
                }

                return StartTag::empty; // the parser gives up on this tag's children
            }
        }

        /** One item inside an element at this level: a child element, an
            end tag, a CDATA section or a run of text. */
        Step readChild (int level)
        {
            const auto preWhitespaceInput = input;
            skipNextWhiteSpace();
            if (outOfData)
                return Step::closed;

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    const auto closeTag = input.indexOf ((juce::juce_wchar) '>');
                    if (closeTag >= 0)
                        input += closeTag + 1;
                    return Step::closed;
                }

                if (input[1] == '!' && CharacterFunctions::compareUpTo (input + 2, CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    skipPast (9, "]]>");
                    return Step::next;
                }

                switch (readStartTag())
                {
                    case StartTag::none: return Step::closed;
                    case StartTag::empty: return Step::next;
                    case StartTag::open: return Step::opened;
                    case StartTag::refused: return Step::refused;
                }
            }

            input = preWhitespaceInput;

            for (;;)
            {
                const auto c = *input;

                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        if (! skipPast (4, "-->"))
                            return Step::closed;
                        continue;
                    }

                    // Text behind a processing instruction: the parser skips
                    // the instruction to find the text, then reads the text
                    // from before the instruction, finds nothing, and starts
                    // over for ever.
                    if (input == preWhitespaceInput)
                        return Step::refused;

                    return Step::next;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return Step::closed;
                }

                if (c == '&')
                {
                    juce::String entity;
                    if (! readEntity (entity))
                        return Step::refused;

                    // The parser reads an unknown entity's name that starts
                    // with '<' as elements, nested inside this one.
                    if (entity.startsWithChar ('<') && entity[1] != 0)
                    {
                        // The entity's name is a copy of the text's bytes
                        // from entityStart on.
                        const auto oldInput = input;
                        const auto oldOutOfData = outOfData;
                        const auto oldTextStart = textStart;
                        const auto oldTextOffset = textOffset;
                        textOffset = entityStart;
                        input = entity.getCharPointer();
                        textStart = input.getAddress();
                        outOfData = false;

                        for (;;)
                        {
                            const auto outcome = readElement (level);
                            if (outcome == Outcome::refused)
                                return Step::refused;
                            if (outcome == Outcome::none)
                                break;
                        }

                        input = oldInput;
                        outOfData = oldOutOfData;
                        textStart = oldTextStart;
                        textOffset = oldTextOffset;
                    }
                    continue;
                }

                for (;; ++input)
                {
                    auto nextChar = *input;
                    if (nextChar == '\r')
                    {
                        nextChar = '\n';
                        if (input[1] == '\n')
                            continue;
                    }

                    if (nextChar == '<' || nextChar == '&')
                        break;

                    if (nextChar == 0)
                    {
                        outOfData = true;
                        return Step::closed;
                    }
                }
            }
        }

        bool readQuotedString()
        {
            const auto quote = readNextChar();

            while (! outOfData)
            {
                const auto c = readNextChar();
                if (c == quote)
                    break;

                --input;

                if (c == '&')
                {
                    juce::String ignored;
                    if (! readEntity (ignored))
                        return false;
                    continue;
                }

                for (;;)
                {
                    const auto character = *input;
                    if (character == quote)
                    {
                        ++input;
                        return true;
                    }
                    if (character == '&')
                        break;
                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }
                    ++input;
                }
            }

            return true;
        }

        /** Steps over an entity reference as the parser does. Gives the
            name of an unknown entity (which the parser substitutes for it)
            and refuses the text where the parser would read beyond its end.
            Notes a numeric reference whose value the parser would take for a
            character although it is none. */
        bool readEntity (juce::String& unknownName)
        {
            ++input;

            for (const auto& known : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = (int) std::strlen (known);
                if (input.compareIgnoreCaseUpTo (CharPointer_ASCII (known), length) == 0)
                {
                    input += length;
                    return true;
                }
            }

            if (*input == '#')
            {
                ++input;
                juce::int64 charCode = 0;

                if (*input == 'x' || *input == 'X')
                {
                    ++input;
                    const auto digitsStart = offset();
                    for (int numChars = 0; input[0] != ';'; ++input)
                    {
                        const auto hexValue = CharacterFunctions::getHexDigitValue (input[0]);
                        if (hexValue < 0 || ++numChars > 8)
                            break;
                        charCode = (charCode << 4) | hexValue;
                    }

                    // The parser steps over the character that ended the
                    // number, even when that is the end of the text.
                    if (*input == 0)
                        return false;
                    noteIfNoCharacter (*input == ';', charCode, { digitsStart, offset(), true });
                    ++input;
                }
                else if (input[0] >= '0' && input[0] <= '9')
                {
                    // The parser takes any character for a digit (its
                    // value less that of '0'), up to twelve of them.
                    const auto digitsStart = offset();
                    bool onlyDigits = true;
                    for (int numChars = 0;; ++input)
                    {
                        const auto c = input[0];
                        if (c == 0)
                            return true; // the parser adds nothing
                        if (c == ';' || ++numChars > 12)
                            break;
                        onlyDigits = onlyDigits && c >= '0' && c <= '9';
                        charCode = charCode * 10 + ((int) c - '0');
                    }
                    noteIfNoCharacter (onlyDigits && *input == ';', charCode, { digitsStart, offset(), false });
                    ++input;
                }

                return true;
            }

            entityStart = offset();
            const auto nameStart = input;
            const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');
            if (closingSemiColon < 0)
            {
                outOfData = true;
                return true;
            }

            input += closingSemiColon + 1;
            unknownName = juce::String (nameStart, (size_t) closingSemiColon);
            return true;
        }

        /** Where the walk stands, in bytes from the start of the text. */
        size_t offset() const noexcept
        {
            return textOffset + (size_t) (input.getAddress() - textStart);
        }

        /** The parser adds the reference's value, cut to the 32 bits of a
            juce_wchar, as a character, however it was written. It names
            one only when written whole (nothing but its digits, ended by
            the ';' within the parser's limit of digits) and its whole
            value is a character: 0 would vanish, a surrogate or anything
            beyond U+10FFFF the framework's strings take for broken text,
            and a larger value would wrap onto a real character
            (&#4294967349; onto '5'). */
        void noteIfNoCharacter (bool writtenWhole, juce::int64 charCode, BadReference reference)
        {
            if (! writtenWhole || charCode <= 0 || (charCode >= 0xd800 && charCode <= 0xdfff) || charCode > 0x10ffff)
                badReferences.push_back (reference);
        }

        void skipNextWhiteSpace()
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }

                if (*input == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        if (! skipPast (4, "-->"))
                            return;
                        continue;
                    }

                    if (input[1] == '?')
                    {
                        if (! skipPast (2, "?>"))
                            return;
                        continue;
                    }
                }

                return;
            }
        }

        /** Steps over an opening of openingLength characters and on past
            the closing text; without one the text has run out. */
        bool skipPast (int openingLength, const char* closing)
        {
            input += openingLength;
            const auto found = input.indexOf (CharPointer_ASCII (closing));
            if (found < 0)
            {
                outOfData = true;
                return false;
            }

            input += found + (int) std::strlen (closing);
            return true;
        }

        juce::juce_wchar readNextChar() noexcept
        {
            const auto c = input.getAndAdvance();
            if (c == 0)
            {
                outOfData = true;
                --input;
            }
            return c;
        }

        // The parser's own character classes for names.
        static bool isIdentifierChar (juce::juce_wchar c) noexcept
        {
            static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

            if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
                return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

            return CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
        }

        static juce::String::CharPointerType findEndOfToken (juce::String::CharPointerType p) noexcept
        {
            while (isIdentifierChar (*p))
                ++p;
            return p;
        }

        juce::String::CharPointerType input;
        const char* textStart;  // of the text the walk is in
        size_t textOffset = 0;  // of that text in the whole text
        size_t entityStart = 0; // of the last unknown entity's name
        const int maxDepth;
        bool outOfData = false;
    };

    /** The text with what the parser reads as the digits of every bad
        reference replaced by those of U+FFFD, as many as the parser reads
        at most, so that it reads exactly as much of the text as before,
        ending character included. */
    juce::String withReplacementCharacters (const juce::String& text, const std::vector<BadReference>& references)
    {
        const auto* bytes = text.toRawUTF8();
        const auto piece = [bytes] (size_t from, size_t to)
        {
            return juce::String (juce::CharPointer_UTF8 (bytes + from), juce::CharPointer_UTF8 (bytes + to));
        };

        juce::String result;
        size_t done = 0;
        for (const auto& reference : references)
        {
            result << piece (done, reference.digitsStart) << (reference.hex ? "0000FFFD" : "000000065533");
            done = reference.digitsEnd;
        }
        return result + piece (done, (size_t) text.getNumBytesAsUTF8());
    }
}

bool isSafeToParseXml (const juce::String& text, int maxDepth)
{
    return NestingProbe (text.getCharPointer(), maxDepth).isSafe();
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (const juce::String& text)
{
    NestingProbe probe (text.getCharPointer(), 256);
    if (! probe.isSafe())
        return {};

    if (probe.badReferences.empty())
        return juce::parseXML (text);

    // Such a reference falls back like any other bad value: it reads as
    // U+FFFD, which no value this instrument reads takes for a number, a
    // path or a switch.
    return juce::parseXML (withReplacementCharacters (text, probe.badReferences));
}

} // namespace harlune
