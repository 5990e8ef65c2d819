#include "processor/SettingsFile.h"

#include "processor/FileLock.h"
#include "processor/OutsideFile.h"
#include "processor/XmlGuard.h"

#include <optional>
#include <vector>

namespace harlune
{

namespace
{
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";
    const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    /** A save holds the turn for a few milliseconds; far longer means a
        holder that is stuck, and the caller is the message thread. */
    constexpr int saveTurnTimeoutMs = 2000;

    std::optional<juce::StringPairArray> readSettingsText (const juce::String& text, bool ignoreCase)
    {
        const auto root = parseOutsideXml (text);
        if (root == nullptr || ! root->hasTagName (fileTag))
            return std::nullopt;

        juce::StringPairArray values (ignoreCase);
        for (const auto* element : root->getChildWithTagNameIterator (valueTag))
        {
            const auto name = element->getStringAttribute (nameAttribute);
            if (name.isEmpty())
                continue;

            const auto* child = element->getFirstChildElement();
            values.set (name, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                               : element->getStringAttribute (valueAttribute));
        }
        return values;
    }

    std::optional<juce::StringPairArray> readSettingsFile (const juce::File& file, bool ignoreCase)
    {
        if (const auto text = readOutsideTextFile (file, maxSettingsFileBytes))
            return readSettingsText (*text, ignoreCase);
        return std::nullopt;
    }

    /** How many files that could not be read are kept beside the file. */
    constexpr int maxUnreadableKept = 10;

    enum class Kept
    {
        aside,      ///< the file judged is aside, or nothing stands at file
        judgeAgain, ///< another file had taken its place: that one is back at file, or where it went if yet another stands at file now
        failed      ///< no name free, or the rename failed
    };

    /** Moves the file judged unreadable, which judged identifies (none when
        nothing stood at file), aside to the first free one of its name
        followed by ".unreadable", ".unreadable-2" ... ".unreadable-10",
        never over anything that stands there: it may hold settings someone
        wants back. */
    Kept keepUnreadable (const juce::File& file, const std::optional<EntryIdentity>& judged)
    {
        if (nothingStandsAt (file))
            return Kept::aside;

        for (int n = 1; n <= maxUnreadableKept; ++n)
        {
            const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable" + (n > 1 ? "-" + juce::String (n) : juce::String()));
            if (renameWithoutReplacing (file, aside))
            {
                if (judged.has_value() && identityOfEntry (aside) == judged)
                    return Kept::aside;

                // A save that did not take its turn replaced the file after
                // it was judged: what it wrote is no file to keep aside.
                // Should it not go back because yet another file stands at
                // file, it stays whole where it went.
                renameWithoutReplacing (aside, file);
                return Kept::judgeAgain;
            }
            if (nothingStandsAt (aside))
                return Kept::failed; // the name was free: the rename itself failed
        }
        return Kept::failed;
    }

    /** How often a save judges the file: each time after the first needs a
        save by another instance between a judgement and the move aside. */
    constexpr int maxJudgements = 4;

    /** One key as the file holds it. */
    struct Line
    {
        juce::String key, value, element;
        int rank; // what goes last when the file must shrink: 2 first, then 1; never 0
        bool kept = true;
    };

    juce::int64 bytesOf (const juce::String& text)
    {
        return (juce::int64) text.getNumBytesAsUTF8();
    }

    /** The text of a file holding the lines, one a line as the framework
        lays it out if that can be read back, else without line breaks,
        leaving out lines by rank until it fits. None if even the lines of
        rank 0 alone would not fit. */
    std::optional<juce::String> fileText (std::vector<Line>& lines)
    {
        juce::int64 elements = 0;
        for (const auto& line : lines)
            elements += bytesOf (line.element);

        const auto laidOut = bytesOf (declaration) + bytesOf ("\n<PROPERTIES>\n</PROPERTIES>\n") + elements + 3 * (juce::int64) lines.size();
        if (laidOut <= maxSettingsFileBytes)
        {
            juce::String text (declaration);
            text << "\n<PROPERTIES>\n";
            for (const auto& line : lines)
                text << "  " << line.element << "\n";
            return text + "</PROPERTIES>\n";
        }

        auto compact = bytesOf (declaration) + bytesOf ("<PROPERTIES></PROPERTIES>\n") + elements;
        for (int rank = 2; rank >= 1; --rank)
            for (auto line = lines.rbegin(); line != lines.rend() && compact > maxSettingsFileBytes; ++line)
                if (line->rank == rank)
                {
                    line->kept = false;
                    compact -= bytesOf (line->element);
                }

        if (compact > maxSettingsFileBytes)
            return std::nullopt;

        juce::String text (declaration);
        text << "<PROPERTIES>";
        for (const auto& line : lines)
            if (line.kept)
                text << line.element;
        return text + "</PROPERTIES>\n";
    }

    /** The lines of a file holding values, ranked: the changed keys stay
        whatever happens, then the keys kept first, then the others. */
    std::vector<Line> linesOf (const juce::StringPairArray& values, const juce::StringPairArray& changed, const juce::StringArray& keysKeptFirst)
    {
        std::vector<Line> lines;
        for (int i = 0; i < values.size(); ++i)
        {
            const auto& key = values.getAllKeys()[i];
            const auto& value = values.getAllValues()[i];

            juce::XmlElement element (valueTag);
            element.setAttribute (nameAttribute, key);
            element.setAttribute (valueAttribute, value);

            int rank = 2;
            if (changed.containsKey (key))
                rank = 0;
            else if (keysKeptFirst.contains (key, values.getIgnoresCase()))
                rank = 1;

            lines.push_back ({ key, value, element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), rank });
        }
        return lines;
    }

    /** Whether the reader takes text back as the kept lines, key for key in
        their order. */
    bool readsBackAs (const juce::String& text, const std::vector<Line>& lines, bool ignoreCase)
    {
        const auto values = readSettingsText (text, ignoreCase);
        if (! values.has_value())
            return false;

        int i = 0;
        for (const auto& line : lines)
        {
            if (! line.kept)
                continue;
            if (i >= values->size() || values->getAllKeys()[i] != line.key || values->getAllValues()[i] != line.value)
                return false;
            ++i;
        }
        return i == values->size();
    }
}

SettingsFile::SettingsFile (const juce::File& f, bool ignoreCaseOfKeyNames, const juce::StringArray& keys)
    : PropertySet (ignoreCaseOfKeyNames),
      file (f),
      keysKeptFirst (keys),
      saved (ignoreCaseOfKeyNames)
{
    load();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

void SettingsFile::load()
{
    if (const auto values = readSettingsFile (file, saved.getIgnoresCase()))
    {
        getAllProperties().addArray (*values);
        saved.addArray (*values);
    }
}

bool SettingsFile::saveIfNeeded()
{
    const bool ignoreCase = saved.getIgnoresCase();
    juce::StringPairArray changed (ignoreCase);
    juce::StringArray removed;
    std::optional<juce::StringPairArray> ours;
    {
        const juce::ScopedLock sl (getLock());
        ours.emplace (getAllProperties());

        for (int i = 0; i < ours->size(); ++i)
        {
            // The keys stay in the order they were read, so a search is
            // rarely needed.
            const auto& key = ours->getAllKeys()[i];
            const auto& value = ours->getAllValues()[i];
            const bool sameKey = i < saved.size() && saved.getAllKeys()[i] == key;
            if (sameKey ? saved.getAllValues()[i] != value : (! saved.containsKey (key) || saved[key] != value))
                changed.set (key, value);
        }

        for (const auto& key : saved.getAllKeys())
            if (! ours->containsKey (key))
                removed.add (key);
    }

    if (changed.size() == 0 && removed.isEmpty())
        return true;

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    {
        // Where the file system gives no lock at all (some network file
        // systems), the save goes on without its turn: it still writes only
        // its own keys into the file as it stands and replaces it whole, and
        // a save racing it in another instance may be lost, which beats
        // losing every save.
        const FileLock turn (file.getParentDirectory().getChildFile ("." + file.getFileName() + ".lock"), saveTurnTimeoutMs);
        if (turn.getState() == FileLock::State::notTaken)
            return false;

        // A file that cannot be used is kept aside, never thrown away, and
        // this object's own keys take its place. A read that failed (no
        // descriptor left, a network home that timed out) is no verdict on
        // the file, which may hold what other instances stored: nothing is
        // moved or written, and the change waits for the next save.
        std::optional<juce::StringPairArray> standing;
        for (int judgement = 1;; ++judgement)
        {
            const auto judged = identityOfEntry (file);
            const auto read = readOutsideFile (file, maxSettingsFileBytes);
            if (read.verdict == OutsideRead::Verdict::failed)
                return false;
            if (read.verdict == OutsideRead::Verdict::missing)
                break;
            if (read.verdict == OutsideRead::Verdict::read)
                standing = readSettingsText (read.text, ignoreCase);
            if (standing.has_value())
                break;

            const auto kept = keepUnreadable (file, judged);
            if (kept == Kept::aside)
                break;
            if (kept == Kept::failed || judgement == maxJudgements)
                return false;
        }
        juce::StringPairArray merged (standing.has_value() ? *standing : *ours);
        merged.addArray (changed);
        for (const auto& key : removed)
            merged.remove (juce::StringRef (key));

        if (! standing.has_value() || ! (merged == *standing))
        {
            auto lines = linesOf (merged, changed, keysKeptFirst);
            const auto text = fileText (lines);
            if (! text.has_value())
                return false;

            // Whatever the values hold, the text is written only if the
            // reader takes it back as it is.
            if (! readsBackAs (*text, lines, ignoreCase) || ! replaceFileWithText (file, *text, nullptr))
                return false;
        }
    }

    const juce::ScopedLock sl (getLock());
    saved.addArray (changed);
    for (const auto& key : removed)
        saved.remove (juce::StringRef (key));
    return true;
}

} // namespace harlune
