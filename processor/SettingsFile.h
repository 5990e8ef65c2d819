#pragma once

// The settings file is read by every instance in every format while the host
// builds it, so a damaged one must not take the instrument down. The
// framework's own properties file reads whatever the name leads to, without
// a limit on size or nesting: a pipe stalls construction, a deeply nested
// file overflows the stack. This one reads and writes the same format
// through the instrument's guards.
//
// Several instances share the file, each with its own copy of the keys read
// when it started. A save therefore writes only what this instance changed,
// into the file as it stands at that moment, so that it never undoes what
// another instance stored in the meantime.

#include <juce_core/juce_core.h>

namespace harlune
{

/** A settings file in the framework's XML properties format: a PROPERTIES
    root element holding one VALUE element per key, with the key as its
    "name" and the value as its "val" (or as a child element). Read once,
    when it is opened; a file that is missing or whose read fails (see
    readOutsideFile) gives no keys, and so does a file that cannot be used
    (not a regular file, larger than maxSettingsFileBytes, XML that does not
    parse or is nested too deeply, another root), which is left as it is
    until a value is changed and saved; the save then moves it aside (see
    saveIfNeeded). Values that other instances store later are not seen by
    this one. */
class SettingsFile : public juce::PropertySet
{
public:
    /** keysKeptFirst: the keys the owner uses. Should the file ever hold
        more than may be read back, these stay and others go (see
        saveIfNeeded). */
    SettingsFile (const juce::File& file, bool ignoreCaseOfKeyNames, const juce::StringArray& keysKeptFirst = {});

    /** Saves any unsaved change. */
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Writes the keys changed (set or removed) since the file was read or
        last saved by this object into the file as it stands now, taking
        turns with every other instance and process that saves it, and
        replaces the file whole. Keys this object did not change keep what
        the file holds. A file that was looked at and cannot be used
        (anything but a folder; see readOutsideFile for a name that cannot
        be opened) is first moved aside, without replacing anything, to the
        first free name of the file's own followed by ".unreadable",
        ".unreadable-2" ... ".unreadable-10", and this object's own keys
        take its place; with no name free nothing is written. Only the file
        that was judged so is moved: one that another instance's save put in
        its place meanwhile goes back and is saved into as usual. A read
        that fails (no descriptor left, EIO, ENOMEM, a regular file this
        user may not read) says nothing about the file: the save then moves
        and writes nothing. The file is untouched when it already holds
        every change.

        The file written is always one that reads back: were it to grow past
        maxSettingsFileBytes, it is written without line breaks, and if that
        is still too large, keys other than the changed ones and
        keysKeptFirst are left out, last first, then keysKeptFirst, last
        first.

        True when nothing needed saving or the file was written; false when
        it could not be, its read failed or the turn was not had (the
        changes stay in memory and are tried again at the next save). */
    bool saveIfNeeded();

private:
    void load();

    const juce::File file;
    const juce::StringArray keysKeptFirst;

    /** The values as this object last read them from the file or wrote
        them into it: what differs from them is what it changed. */
    juce::StringPairArray saved;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

} // namespace harlune
