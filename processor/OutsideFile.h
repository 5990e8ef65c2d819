#pragma once

// Preset, tuning and settings files come from outside: a folder a musician
// filled, a download, a file edited by hand. A name in the preset folder can
// be a pipe (opening it waits for a writer that never comes), a link to a
// device that never ends (/dev/zero) or a file of gigabytes; none of that
// may stall the host. Only regular files, after links, of a bounded size are
// read, and opening one never waits.

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace harlune
{

/** Far above any real file of each kind, so that nothing real is refused:
    - a preset holds one program with its tuning table and voice tunings in
      under 10 KB;
    - a .tun file holds at most a few sections of 128 note lines, tens of KB;
    - the settings file holds five keys, well under 1 KB, and under 24 KB
      even with every path at the system's longest.
    The settings limit is smaller because each key it holds costs a search of
    the keys before it when it is read. */
constexpr juce::int64 maxPresetFileBytes = 1 << 20;
constexpr juce::int64 maxTuningFileBytes = 1 << 20;
constexpr juce::int64 maxSettingsFileBytes = 1 << 16;

/** Whether file is, after following links, a regular file of at most
    maxBytes bytes. Looks at the file without opening it. */
bool isRegularFileOfAtMost (const juce::File& file, juce::int64 maxBytes);

/** What reading a file from outside gave. Only a file that was looked at
    and found wanting is refused: a read that failed says nothing about the
    file, which may be whole and good, so a caller that would move, replace
    or write over a file it cannot use leaves a failed one alone. */
struct OutsideRead
{
    enum class Verdict
    {
        read,    ///< text holds the file's text
        missing, ///< nothing stands at the name, not even a link
        refused, ///< what stands there is no regular file after links (a folder, a pipe, a device, a socket, a link that leads nowhere or into a loop) or is larger than the limit
        failed   ///< the read failed: no descriptor left, EIO, ENOMEM, a regular file this user may not read, a folder on the way that cannot be searched
    };

    Verdict verdict;
    juce::String text;
};

/** Reads file when it is a regular file of at most maxBytes bytes, as
    textFromOutside (UTF-8, UTF-16 with its byte-order mark, or else
    Windows-1252). A name that cannot be opened is judged by what stat tells
    of it without a descriptor: a regular file of at most maxBytes that could
    not be opened is a failed read, anything else that stat sees is refused;
    where stat sees nothing, a link that lstat sees (one that leads nowhere
    or into a loop) is refused and nothing at all is missing. Whatever else
    goes wrong (stat itself, fstat, read) is a failed read. */
OutsideRead readOutsideFile (const juce::File& file, juce::int64 maxBytes);

/** The text of file when readOutsideFile reads it; none otherwise (missing,
    refused or failed), for readers that treat all three alike. */
std::optional<juce::String> readOutsideTextFile (const juce::File& file, juce::int64 maxBytes);

/** For tests: the calls of readOutsideFile that can fail whatever the file
    is, and a hook that, when set, is asked before each of them for an errno
    to fail it with instead (0: the call runs). Nothing but a test sets it. */
enum class OutsideReadCall
{
    open,
    fstat,
    read
};
using OutsideReadFault = int (*) (OutsideReadCall call);
extern std::atomic<OutsideReadFault> outsideReadFault;

/** Writes text into a new file as UTF-8 without a byte-order mark, each line
    feed written as newLine (as it stands when newLine is null). Whatever
    stood under the name (a file, a link) is removed first, never written
    through. False unless every byte landed (a read-only folder, a full disk,
    a file size limit). Does not wait for the disk: a caller that needs the
    file to survive a crash makes it durable itself. */
bool writeTextFile (const juce::File& file, const juce::String& text, const char* newLine);

/** writeTextFile into a new file beside file, made durable, that then takes
    file's place in one step: whoever reads file meanwhile finds the old file
    or the new one whole, and a write that fails leaves the old one as it was
    and nothing else behind. A link or a pipe at file is replaced, not
    written through. */
bool replaceFileWithText (const juce::File& file, const juce::String& text, const char* newLine);

/** Whether nothing at all stands at file: no file, folder or link, not even
    a link that leads nowhere. False when that cannot be told. */
bool nothingStandsAt (const juce::File& file);

/** What tells one entry of a folder from another: the entry itself, a link
    rather than what it leads to. It goes with the entry when that is
    renamed. */
struct EntryIdentity
{
    juce::uint64 device, inode;

    bool operator== (const EntryIdentity& other) const noexcept { return device == other.device && inode == other.inode; }
};

/** The identity of what stands at file; none when nothing does, or when it
    cannot be told. */
std::optional<EntryIdentity> identityOfEntry (const juce::File& file);

/** Renames from to to in one step, unless something stands at to already
    (rename() alone would replace a file or an empty folder there). Where the
    file system cannot refuse to replace, to is looked at first. A link at
    from is moved itself, not what it leads to. */
bool renameWithoutReplacing (const juce::File& from, const juce::File& to);

} // namespace harlune
