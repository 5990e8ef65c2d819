// Built into JUCE's LV2 helper, which the build runs on the freshly linked
// plug-in to write the bundle's Turtle files. Loading the plug-in starts it
// as a host would: it unpacks its factory bank and writes its settings file
// under HOME. So before the helper's main runs, HOME is pointed at a folder
// of the build tree, and a build writes into nothing but that tree.

#include <cstdlib>

namespace
{
[[maybe_unused]] const int homeInBuildTree = setenv ("HOME", HARLUNE_LV2_HELPER_HOME, 1);
}
