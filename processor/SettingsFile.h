#pragma once

// The settings file is read by every instance in every format while the host
// builds it, so a damaged one must not take the instrument down. The
// framework's own properties file reads whatever the name leads to, without
// a limit on size or nesting: a pipe stalls construction, a deeply nested
// file overflows the stack. This one reads and writes the same format
// through the instrument's guards.

#include <juce_core/juce_core.h>

namespace harlune
{

/** A settings file in the framework's XML properties format: a PROPERTIES
    root element holding one VALUE element per key, with the key as its
    "name" and the value as its "val" (or as a child element). Read once,
    when it is opened; a file that cannot be used (not a regular file, larger
    than maxSettingsFileBytes, XML that does not parse or is nested too
    deeply, another root) gives no keys and is left as it is until a value
    is changed and saved. */
class SettingsFile : public juce::PropertySet
{
public:
    SettingsFile (const juce::File& file, bool ignoreCaseOfKeyNames);

    /** Writes any unsaved change. */
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Writes every key into the file now, replacing it whole. False when
        it could not be written; the values stay in memory. */
    bool save();

    /** save() if a value changed since the last save. */
    bool saveIfNeeded();

protected:
    void propertyChanged() override;

private:
    void load();

    const juce::File file;
    bool needsWriting = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

} // namespace harlune
