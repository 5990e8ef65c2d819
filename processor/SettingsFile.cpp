#include "processor/SettingsFile.h"

#include "processor/OutsideFile.h"
#include "processor/XmlGuard.h"

namespace harlune
{

namespace
{
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";
}

SettingsFile::SettingsFile (const juce::File& f, bool ignoreCaseOfKeyNames)
    : PropertySet (ignoreCaseOfKeyNames),
      file (f)
{
    load();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

void SettingsFile::load()
{
    const auto text = readOutsideTextFile (file, maxSettingsFileBytes);
    if (! text.has_value())
        return;

    const auto root = parseOutsideXml (*text);
    if (root == nullptr || ! root->hasTagName (fileTag))
        return;

    auto& all = getAllProperties();
    for (const auto* element : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();
        all.set (name, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                        : element->getStringAttribute (valueAttribute));
    }
}

void SettingsFile::propertyChanged()
{
    const juce::ScopedLock sl (getLock());
    needsWriting = true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return ! needsWriting || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    // Every value as text: the framework reads it back the same whether it
    // was written as text or as an element.
    juce::XmlElement doc (fileTag);
    const auto& all = getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* element = doc.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, all.getAllKeys()[i]);
        element->setAttribute (valueAttribute, all.getAllValues()[i]);
    }

    // Written into a new file that then replaces the old one, so a link or a
    // pipe in its place is replaced rather than written through.
    if (! doc.writeTo (file, {}))
        return false;

    needsWriting = false;
    return true;
}

} // namespace harlune
