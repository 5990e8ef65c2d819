/*
 * Decodes the factory bank's embedded bytes into a string as UTF-8, using their stored size.
 */
#include "processor/FactoryBank.h"

#include <HarluneData.h>

namespace harlune
{

juce::String factoryBankText()
{
    return juce::String::fromUTF8 (HarluneData::FactoryBank_xml, HarluneData::FactoryBank_xmlSize);
}

} // namespace harlune
