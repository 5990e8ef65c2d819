// The processor's editor is defined here, with the editor, so that nothing
// in processor/ has to know the editor's classes.

#include "editor/QelComponent.h"
#include "processor/QelCore.h"

namespace harlune
{

juce::AudioProcessorEditor* QelCore::createEditor()
{
    return new QelComponent (*this);
}

} // namespace harlune
