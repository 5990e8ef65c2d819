#include "processor/PresetFolder.h"

#include "processor/FactoryBank.h"
#include "processor/ParameterIds.h"
#include "processor/Settings.h"

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace harlune
{

std::unique_ptr<juce::XmlElement> parseFactoryBank()
{
    return juce::XmlDocument (factoryBankText()).getDocumentElement();
}

namespace
{
    /** A folder's identity on disk, whatever way (links included) led to it. */
    std::filesystem::path realPathOf (const juce::File& folder)
    {
        const std::filesystem::path path (folder.getFullPathName().toStdString());
        std::error_code error;
        auto real = std::filesystem::canonical (path, error);
        return error ? path : real;
    }

    /** Walks the tree under root depth first, each folder's entries in the
        order the file system lists them, and hands every file to visit until
        it returns true (found). The folders of the tree itself come first;
        links to folders are followed after them, and every folder is entered
        once, however many links lead to it. So a link that points back up the
        tree neither lists files twice (which would shift the program-change
        numbers) nor makes the walk endless, and a file is always listed under
        its own folder rather than under a link that happens to come first. */
    class PresetTreeWalk
    {
    public:
        explicit PresetTreeWalk (std::function<bool (const juce::File&)> visitFile)
            : visit (std::move (visitFile))
        {
        }

        void run (const juce::File& root)
        {
            if (! root.isDirectory())
                return;

            bool found = enter (root);

            // A linked folder can hold further links; they join the list.
            for (size_t i = 0; ! found && i < links.size(); ++i)
                found = enter (juce::File (links[i]));
        }

    private:
        bool enter (const juce::File& folder)
        {
            if (! entered.insert (realPathOf (folder)).second)
                return false;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            {
                const auto& file = entry.getFile();

                if (! entry.isDirectory())
                {
                    if (visit (file))
                        return true;
                }
                else if (file.isSymbolicLink())
                {
                    links.push_back (file.getFullPathName());
                }
                else if (enter (file))
                {
                    return true;
                }
            }

            return false;
        }

        std::function<bool (const juce::File&)> visit;
        std::set<std::filesystem::path> entered;
        std::vector<juce::String> links;
    };
}

bool isPresetFile (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (".hrlprog");
}

juce::Array<juce::File> listPresetFiles (const juce::String& presetFolder)
{
    juce::Array<juce::File> files;
    const auto collect = [&files] (const juce::File& file)
    {
        if (isPresetFile (file))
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
    const auto isDefaultProgram = [&found] (const juce::File& file)
    {
        if (! file.getFileName().equalsIgnoreCase ("default.hrlprog"))
            return false;

        found = file;
        return true;
    };
    PresetTreeWalk (isDefaultProgram).run (juce::File (presetFolder));

    return found;
}

juce::String presetFileText (const juce::XmlElement& root)
{
    return root.toString (juce::XmlElement::TextFormat());
}

bool writePresetFile (const juce::File& file, const juce::XmlElement& root)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    juce::int64 written = 0;
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen() || ! out.writeText (presetFileText (root), false, false, "\r\n"))
            return false;

        written = out.getPosition();
    }

    // The stream writes its last buffer when it closes and reports nothing
    // then; a full disk shows in the size.
    return temporary.getFile().getSize() == written && temporary.overwriteTargetFileWithTemporary();
}

//==============================================================================
void Settings::unpackBankToFolder (const juce::XmlElement& bank)
{
    const juce::File presetFolder (getPresetFolder());
    if (presetFolder.exists())
        return;

    presetFolder.createDirectory();

    // Every preset file repeats the bank's root and its other children (the
    // MIDI map) around its one program.
    juce::XmlElement fileTemplate (bank);
    if (auto* programs = fileTemplate.getChildByName ("programs"))
        fileTemplate.removeChildElement (programs, true);

    const auto* programs = bank.getChildByName ("programs");
    if (programs == nullptr)
        return;

    for (const auto* program : programs->getChildIterator())
    {
        const auto name = program->getStringAttribute ("programname", "Not Saved");
        const auto category = program->getStringAttribute ("category", "Not Saved")
                                  .replaceCharacter ('\\', juce::File::getSeparatorChar());

        const auto folder = presetFolder.getChildFile (category);
        const auto file = folder.getChildFile (name + ".hrlprog");

        // Only ever write inside the folder just created.
        if (! file.isAChildOf (presetFolder))
            continue;

        folder.createDirectory();

        juce::XmlElement root (fileTemplate);
        root.createNewChildElement ("programs")->addChildElement (new juce::XmlElement (*program));
        file.replaceWithText (presetFileText (root), false, false, "\r\n");
    }
}

void Settings::setPresetFolder (const juce::File& folder, const juce::XmlElement& bank)
{
    store (ParameterIds::presetDirectory, juce::File::addTrailingSeparator (folder.getFullPathName()));
    unpackBankToFolder (bank);
}

} // namespace harlune
