#include "processor/FactoryBank.h"

#include <HarluneData.h>

namespace harlune
{

juce::String factoryBankText()
{
    jassert (HarluneData::FactoryBank_xmlSize == factoryBankByteLength);
    return juce::String::fromUTF8 (HarluneData::FactoryBank_xml, factoryBankByteLength);
}

} // namespace harlune
