// VST 2.4 interface for JUCE's wrapper and host, taken from Debian's
// clean-room implementation (package fst-dev).
#pragma once
#include <pluginterfaces/fst/aeffectx.h>
