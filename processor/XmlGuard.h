#pragma once

// States and preset files come from outside: a host's project, a file a user
// was given. The framework's XML parser descends one level of the machine
// stack per level of element nesting (and once more for an element hidden in
// an entity reference), expands the entities of a DOCTYPE without any limit
// and loops for ever on some damaged markup, so a small crafted text can
// overflow the stack or hang the thread that loads it. The
// instrument's own files are four levels deep and have no DOCTYPE.

#include <juce_core/juce_core.h>

#include <memory>

namespace harlune
{

/** Whether the framework's parser can be given text safely: no DOCTYPE, no
    nesting deeper than maxDepth levels, no character reference that would
    make it read past the end of the text, and no text behind a processing
    instruction inside an element (the parser never finishes with it). Follows the parser's own
    reading of the text, so damaged markup is judged as the parser would
    see it. */
bool isSafeToParseXml (const juce::String& text, int maxDepth = 256);

/** juce::parseXML for outside text: none when the text does not parse or
    is not safe to parse. A numeric character reference that names no
    character (0, a surrogate, anything beyond U+10FFFF however large, one
    with anything but digits before its ';' or more digits than the parser
    reads) reads as U+FFFD, so that the value holding it falls back like any
    other bad value. */
std::unique_ptr<juce::XmlElement> parseOutsideXml (const juce::String& text);

} // namespace harlune
