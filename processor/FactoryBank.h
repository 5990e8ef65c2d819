#pragma once

#include <juce_core/juce_core.h>

namespace harlune
{

/** The factory bank's XML text (resources/FactoryBank.xml), decoded from its
    embedded UTF-8 bytes. */
juce::String factoryBankText();

} // namespace harlune
