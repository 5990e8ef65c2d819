#include "processor/ParameterStore.h"

#include <gtest/gtest.h>

using namespace harlune;

TEST (Placeholder, Builds) { SUCCEED(); }
