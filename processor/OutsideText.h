#pragma once

// Bytes from outside (a file's contents, a host's saved state, a name in a
// folder) become text only through here. The framework's strings assume they
// hold well-formed UTF-8: its UTF-8 pointer steps over as many bytes as a
// lead byte announces without looking at them, so a malformed or cut-off
// sequence, or one that decodes to 0 (C0 80), makes it read and write past
// the end of a buffer.
//
// File text is read as the framework's file reading always read it, and as
// stored files rely on: well-formed UTF-8 as UTF-8, UTF-16 with its
// byte-order mark as UTF-16, anything else as Windows-1252 (tuning files and
// presets from Windows tools), each time up to the first 0. A name that is
// not UTF-8 is passed over instead: it could not be opened again by its text
// anyway.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace harlune
{

/** Whether the bytes are well-formed UTF-8 as Unicode defines it (no overlong
    form, no surrogate, nothing beyond U+10FFFF, no cut-off sequence, no
    stray continuation byte) and hold no 0 byte. */
bool isWellFormedUtf8 (const char* bytes, size_t size) noexcept;

/** The text of bytes from outside, always well-formed:
    - after a UTF-16 byte-order mark (FF FE or FE FF), UTF-16 of that byte
      order up to the first 0 unit; an unpaired surrogate reads as U+FFFD and
      an odd last byte is dropped;
    - otherwise the bytes up to the first 0, a UTF-8 byte-order mark skipped:
      UTF-8 when they are well-formed UTF-8 (isWellFormedUtf8, so not the
      overlong C0 80 or E0 80 80), else Windows-1252, one character a byte
      (the framework's mapping, which gives U+0007 for the five bytes the
      code page leaves out). */
juce::String textFromOutside (const void* bytes, size_t size);

} // namespace harlune
