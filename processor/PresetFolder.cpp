#include "processor/PresetFolder.h"

#include "processor/FactoryBank.h"
#include "processor/OutsideFile.h"
#include "processor/OutsideText.h"
#include "processor/ParameterIds.h"
#include "processor/Settings.h"
#include "processor/UnpackFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include <fcntl.h>

namespace harlune
{

std::unique_ptr<juce::XmlElement> parseFactoryBank()
{
    return juce::XmlDocument (factoryBankText()).getDocumentElement();
}

namespace
{
    namespace fs = std::filesystem;

    fs::path toPath (const juce::String& path)
    {
        return fs::path (path.toStdString());
    }

    /** The walk's paths are whole and clean already: the preset folder's
        full path joined with the names the listings give. */
    juce::File toFile (const juce::String& path)
    {
        return juce::File::createFileWithoutCheckingPath (path);
    }

    /** Whether a path ends in ending (lower case), ignoring the letter
        case of the path: how the walks pick out names before they ask
        anything else of a file. */
    bool endsWithIgnoringCase (const juce::String& path, const char* ending)
    {
        const auto* text = path.toRawUTF8();
        const auto textLength = std::strlen (text);
        const auto length = std::strlen (ending);
        if (textLength < length)
            return false;

        for (size_t i = 0; i < length; ++i)
        {
            const auto c = text[textLength - length + i];
            if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ending[i])
                return false;
        }
        return true;
    }

    struct ListedEntry
    {
        enum Kind
        {
            file, // anything that is not a folder
            folder,
            linkedFolder
        };

        juce::String key; // the name after a separator, a folder's between two
        Kind kind;
    };

    /** The bytes from begin to end, well-formed UTF-8, as a text. */
    juce::String textOf (const char* begin, const char* end)
    {
        return juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (end));
    }

    /** The path that the keys of folder's entries follow: without a trailing
        separator, so that the root's is empty. */
    juce::String keyPrefix (const fs::path& folder)
    {
        const auto& path = folder.native();
        auto length = path.size();
        while (length > 0 && path[length - 1] == fs::path::preferred_separator)
            --length;
        return textOf (path.data(), path.data() + length);
    }

    juce::String pathOf (const juce::String& prefix, const ListedEntry& entry)
    {
        const auto* key = entry.key.toRawUTF8();
        const auto length = std::strlen (key) - (entry.kind == ListedEntry::file ? 0 : 1);

        auto path = prefix;
        path.appendCharPointer (juce::CharPointer_UTF8 (key), juce::CharPointer_UTF8 (key + length));
        return path;
    }

    /** The entries of folder as readPresetFolderInOrder gives them. Each
        entry's kind comes from the listing itself, so only links cost a look-up
        of their own.

        A file sorts by its name after a separator, a folder by its name
        between two: then comparing two keys compares the entries' full paths
        (and every path below a folder), since the natural comparison carries
        nothing across a separator, which is no digit, no white space and
        equal only to itself. The leading separator counts: at the start of a
        text the comparison skips white space, after a separator it sorts
        " Pad" before "Pad". Only sibling folders whose names it takes as
        equal ("Pads" and "PADS") differ: the list mixes their files, the walk
        takes one after the other. */
    std::vector<ListedEntry> readFolderInOrder (const fs::path& folder, int& namesLeft)
    {
        std::vector<ListedEntry> entries;
        const auto separator = juce::File::getSeparatorString();

        std::error_code error;
        for (fs::directory_iterator it (folder, error), end; ! error && it != end && namesLeft > 0; it.increment (error))
        {
            --namesLeft;
            const auto& entry = *it;

            // A name that is no UTF-8 (one written in a Windows code page,
            // say) is passed over: it has no text that names it again.
            const auto& path = entry.path().native();
            const auto nameStart = path.rfind (fs::path::preferred_separator) + 1;
            if (! isWellFormedUtf8 (path.data() + nameStart, path.size() - nameStart))
                continue;

            std::error_code kindError;

            auto kind = ListedEntry::file;
            if (entry.is_symlink (kindError))
            {
                if (entry.is_directory (kindError))
                    kind = ListedEntry::linkedFolder;
            }
            else if (entry.is_directory (kindError))
            {
                kind = ListedEntry::folder;
            }

            // The name with the separator before it, as it ends the path.
            auto key = textOf (path.data() + nameStart - 1, path.data() + path.size());
            if (kind != ListedEntry::file)
                key += separator;

            entries.push_back ({ std::move (key), kind });
        }

        std::sort (entries.begin(), entries.end(),
                   [] (const ListedEntry& a, const ListedEntry& b)
                   {
                       const int order = a.key.compareNatural (b.key, false);
                       return order != 0 ? order < 0 : std::strcmp (a.key.toRawUTF8(), b.key.toRawUTF8()) < 0;
                   });
        return entries;
    }

    /** Walks the tree under root depth first, each folder's entries in the
        order of the list (readFolderInOrder), and hands every file (anything
        that is not a folder) to visit until it returns true (found). The
        tree's own files so come in the order of the list, and a bound that
        stops the walk leaves out the end of that order.

        The folders of the tree itself come first; links to folders are
        followed after them, and every folder is entered once, however many
        links lead to it. So a link that points back up the tree neither lists
        files twice (which would shift the program-change numbers) nor makes
        the walk endless, and a file is always listed under its own folder
        rather than under a link that happens to come first.

        A link can also lead somewhere huge (the root of the file system, a
        sample library), so the walk looks at no more than maxPresetWalkEntries
        entries, reads no more than maxPresetWalkNames names and enters no
        folder deeper than maxPresetFolderDepth; a real preset tree never
        comes near any of them. */
    class PresetTreeWalk
    {
    public:
        explicit PresetTreeWalk (std::function<bool (const juce::String&)> visitFile)
            : visit (std::move (visitFile))
        {
        }

        void run (const juce::File& root)
        {
            if (! root.isDirectory())
                return;

            const auto rootPath = toPath (root.getFullPathName());
            bool done = enter (rootPath, realPathOf (rootPath), 0);

            // A linked folder can hold further links; they join the list.
            for (size_t i = 0; ! done && i < links.size(); ++i)
                done = enter (links[i].path, realPathOf (links[i].path), links[i].depth);
        }

    private:
        struct Link
        {
            fs::path path;
            int depth;
        };

        static fs::path realPathOf (const fs::path& folder)
        {
            std::error_code error;
            auto real = fs::canonical (folder, error);
            return error ? folder : real;
        }

        /** folder sits depth levels below the root; realPath is where it
            really is, links resolved. True once the walk is done: the file
            was found, or the walk has looked at all it may. */
        bool enter (const fs::path& folder, const fs::path& realPath, int depth)
        {
            if (depth > maxPresetFolderDepth || ! entered.insert (realPath).second)
                return false;

            const auto prefix = keyPrefix (folder);
            for (const auto& entry : readFolderInOrder (folder, namesLeft))
            {
                if (--entriesLeft < 0)
                    return true; // nothing further is looked at

                if (entry.kind == ListedEntry::file)
                {
                    if (visit (pathOf (prefix, entry)))
                        return true;
                    continue;
                }

                const auto path = toPath (pathOf (prefix, entry));
                if (entry.kind == ListedEntry::linkedFolder)
                {
                    links.push_back ({ path, depth + 1 });
                }
                else
                {
                    // Below a real folder that is not a link, the real path
                    // is the real folder's and the name.
                    if (enter (path, realPath / path.filename(), depth + 1))
                        return true;
                }
            }

            return false;
        }

        std::function<bool (const juce::String&)> visit;
        int entriesLeft = maxPresetWalkEntries;
        int namesLeft = maxPresetWalkNames;
        std::set<fs::path> entered;
        std::vector<Link> links;
    };
}

bool isPresetFile (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (".hrlprog");
}

bool isLoadablePresetFile (const juce::File& file)
{
    return isPresetFile (file) && isRegularFileOfAtMost (file, maxPresetFileBytes);
}

juce::Array<juce::File> listPresetFiles (const juce::String& presetFolder)
{
    juce::Array<juce::File> files;
    const auto collect = [&files] (const juce::String& path)
    {
        if (endsWithIgnoringCase (path, ".hrlprog"))
            if (const auto file = toFile (path); isLoadablePresetFile (file))
                files.add (file);
        return false;
    };
    PresetTreeWalk (collect).run (juce::File (presetFolder));

    sortPresetFiles (files);
    return files;
}

void sortPresetFiles (juce::Array<juce::File>& files)
{
    struct NaturalCaseBlindOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareNatural (b.getFullPathName(), false);
        }
    } order;

    files.sort (order, true);
}

juce::File findDefaultProgramFile (const juce::String& presetFolder)
{
    juce::File found;
    const auto isDefaultProgram = [&found] (const juce::String& path)
    {
        if (! endsWithIgnoringCase (path, "default.hrlprog"))
            return false;

        const auto file = toFile (path);
        if (! file.getFileName().equalsIgnoreCase ("default.hrlprog") || ! isLoadablePresetFile (file))
            return false;

        found = file;
        return true;
    };
    PresetTreeWalk (isDefaultProgram).run (juce::File (presetFolder));

    return found;
}

std::vector<PresetFolderEntry> readPresetFolderInOrder (const juce::File& folder, int& namesLeft)
{
    std::vector<PresetFolderEntry> entries;
    const auto path = toPath (folder.getFullPathName());
    const auto prefix = keyPrefix (path);
    for (const auto& entry : readFolderInOrder (path, namesLeft))
        entries.push_back ({ toFile (pathOf (prefix, entry)), entry.kind != ListedEntry::file });
    return entries;
}

juce::String presetFileText (const juce::XmlElement& root)
{
    return root.toString (juce::XmlElement::TextFormat());
}

bool writePresetFile (const juce::File& file, const juce::XmlElement& root)
{
    return replaceFileWithText (file, presetFileText (root), "\r\n");
}

//==============================================================================
bool writeBank (const juce::XmlElement& bank, const juce::File& folder)
{
    // Every preset file repeats the bank's root and its other children
    // (the MIDI map) around its one program.
    juce::XmlElement fileTemplate (bank);
    if (auto* programs = fileTemplate.getChildByName ("programs"))
        fileTemplate.removeChildElement (programs, true);

    const auto* programs = bank.getChildByName ("programs");
    if (programs == nullptr)
        return true;

    for (const auto* program : programs->getChildIterator())
    {
        const auto name = program->getStringAttribute ("programname", "Not Saved");
        const auto category = program->getStringAttribute ("category", "Not Saved")
                                  .replaceCharacter ('\\', juce::File::getSeparatorChar());

        const auto categoryFolder = folder.getChildFile (category);
        const auto file = categoryFolder.getChildFile (name + ".hrlprog");

        // Only ever write inside the folder being filled.
        if (! file.isAChildOf (folder))
            continue;

        juce::XmlElement root (fileTemplate);
        root.createNewChildElement ("programs")->addChildElement (new juce::XmlElement (*program));
        if (! categoryFolder.createDirectory() || ! writeTextFile (file, presetFileText (root), "\r\n"))
            return false;
    }

    return true;
}

void Settings::unpackBankToFolder (const juce::XmlElement& bank)
{
    const juce::File presetFolder (getPresetFolder());
    if (presetFolder.exists())
        return;

    // The bank is written into a new folder beside the preset folder and
    // moved into place when it is complete, in one step. So an instance
    // never lists part of the bank while another one writes it, and a first
    // start that cannot write it all (a full disk) leaves no preset folder
    // behind, so that a later one tries again. Of two instances that unpack
    // at once, the one that moves its folder in first wins; the other
    // discards its copy. A folder that is not moved goes with unpacking.
    if (! presetFolder.getParentDirectory().createDirectory())
        return;

    UnpackFolder unpacking (presetFolder);
    if (unpacking.isReady() && writeBank (bank, unpacking.getFolder()))
        unpacking.moveIntoPlace();
}

void Settings::setPresetFolder (const juce::File& folder, const juce::XmlElement& bank)
{
    store (ParameterIds::presetDirectory, juce::File::addTrailingSeparator (folder.getFullPathName()));
    unpackBankToFolder (bank);
}

} // namespace harlune
