#pragma once

// Bytes from outside (a file's contents, a host's saved state, a name in a
// folder) become text only once they are known to be well-formed UTF-8. The
// framework's strings assume they hold nothing else: its UTF-8 pointer steps
// over as many bytes as a lead byte announces without looking at them, so a
// malformed or cut-off sequence, or one that decodes to 0 (C0 80), makes it
// read and write past the end of a buffer. A text that is not well-formed is
// refused like any other bad file, and a name that is not is passed over: it
// could not be opened again by its text anyway.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace harlune
{

/** Whether the bytes are well-formed UTF-8 as Unicode defines it (no overlong
    form, no surrogate, nothing beyond U+10FFFF, no cut-off sequence, no
    stray continuation byte) and hold no 0 byte. */
bool isWellFormedUtf8 (const char* bytes, size_t size) noexcept;

/** The text of bytes from outside when they are well-formed UTF-8 holding no
    0 byte (a UTF-8 byte-order mark at the start is skipped); none otherwise. */
std::optional<juce::String> textFromOutside (const void* bytes, size_t size);

} // namespace harlune
