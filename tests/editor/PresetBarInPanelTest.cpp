// The preset bar on the panel: its place, the timer that keeps its name
// current, and "Restore original plug-in size" on the real editor window.

#include "EditorTestSupport.h"
#include "PanelFixture.h"
#include "processor/ParameterIds.h"

using namespace harlune;
using namespace harlune::test;

using PresetBarInPanel = PanelFixture;

TEST_F (PresetBarInPanel, CentredAtTheTopAboveAllControls)
{
    openEditor();
    auto& bar = panel().presetBar;
    EXPECT_EQ (juce::Rectangle<int> (248, 10, 300, 22), bar.getBounds());
    EXPECT_EQ (&panel(), bar.getParentComponent());
    EXPECT_EQ (&bar, panel().getChildren().getLast());
    EXPECT_EQ (juce::Rectangle<int> (19, 0, 262, 22), bar.chooser->getBounds());
    EXPECT_EQ (editor.get(), bar.chooser->editor);
}

TEST_F (PresetBarInPanel, TheTimerKeepsTheNameCurrent)
{
    openEditor();
    auto& chooser = *panel().presetBar.chooser;
    EXPECT_EQ (str ("Startup"), chooser.text);

    // Whatever changed it: here a MIDI program change loading the first
    // factory preset.
    core->getSettings()->setMidiProgramChangeDisabled (false);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 0), 0);
    juce::AudioBuffer<float> audio (2, 64);
    core->processBlock (audio, midi);

    const auto first = listPresetFiles (*core)[0].getFileNameWithoutExtension();
    EXPECT_TRUE (runMessagesUntil ([&]
                                   { return chooser.text == first; }));
}

TEST_F (PresetBarInPanel, RestoringTheOriginalSize)
{
    core->getSettings()->setScale (1.3f);
    openEditor();
    ASSERT_EQ (1034, editor->getWidth());
    editor->setTopLeftPosition (40, 30);

    panel().presetBar.chooser->menuItemChosen (PresetMenuState::restoreSizeId);

    EXPECT_EQ (juce::Rectangle<int> (40, 30, 796, 553), editor->getBounds());
    EXPECT_EQ (1.0, core->getSettings()->getUserSettings().getDoubleValue (ParameterIds::scale));
    EXPECT_EQ (juce::AffineTransform(), panel().getTransform());

    // The next editor opens at 1:1.
    openEditor();
    EXPECT_EQ (796, editor->getWidth());
    EXPECT_EQ (553, editor->getHeight());
}
