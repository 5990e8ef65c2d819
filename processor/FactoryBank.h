#pragma once

#include <juce_core/juce_core.h>

namespace harlune
{

/** Size in bytes of the embedded factory bank (resources/FactoryBank.xml).
    resources/make_factory_bank.py rewrites this line with the bank. */
constexpr int factoryBankByteLength = 432260;

/** The factory bank's XML text, decoded from its embedded UTF-8 bytes. */
juce::String factoryBankText();

} // namespace harlune
