#include "processor/PresetFolder.h"

#include "processor/FactoryBank.h"
#include "processor/ParameterIds.h"
#include "processor/Settings.h"

namespace harlune
{

std::unique_ptr<juce::XmlElement> parseFactoryBank()
{
    return juce::XmlDocument (factoryBankText()).getDocumentElement();
}

juce::Array<juce::File> listPresetFiles (const juce::String& presetFolder)
{
    auto files = juce::File (presetFolder).findChildFiles (juce::File::findFiles, true, "*.hrlprog");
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
    const juce::File folder (presetFolder);
    if (! folder.isDirectory())
        return {};

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().equalsIgnoreCase ("default.hrlprog"))
            return entry.getFile();

    return {};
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
