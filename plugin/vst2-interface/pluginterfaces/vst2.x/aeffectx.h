// VST 2.4 interface for JUCE's wrapper and host, taken from Debian's
// clean-room implementation (package fst-dev); see vst2-layout.h.
#pragma once
#include "vst2-layout.h"
