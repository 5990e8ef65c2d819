#pragma once

// The preset bar at the top of the panel: the current program's name between
// a previous and a next arrow. The arrows step through the sorted preset
// files; a click on the name opens the preset menu.

#include "editor/PresetDialogs.h"
#include "editor/PresetMenu.h"
#include "editor/QelArrowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace harlune
{

class QelCore;

/** Loads the preset file delta places before or after the current one in
    the sorted list of all preset files. The list does not wrap; a current
    program that is none of the files counts as standing before the first. */
void stepPreset (QelCore& processor, int delta);

/** The name box: shows the current program's name and opens the preset menu
    on any mouse button. */
class PresetChooser : public juce::Component
{
public:
    /** editorWindow is the whole editor: "Restore original plug-in size"
        resizes it. */
    PresetChooser (QelCore& processor, juce::Component& editorWindow);
    ~PresetChooser() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Takes the processor's current program name and repaints. */
    void updateText();

    /** Where a menu's result arrives; chooser is null when the chooser was
        deleted while its menu was open. */
    static void menuCallback (int result, PresetChooser* chooser);

    /** Runs the command of a menu item (0: the menu was dismissed). */
    void menuItemChosen (int itemId);

    void loadPresetWithChooser (QelCore& processor);
    void savePresetWithChooser (QelCore& processor);
    void loadTuningWithChooser (QelCore& processor);
    void movePresetsWithChooser (QelCore& processor);
    void showPresetsFolder (QelCore& processor);
    static juce::File getPresetDirectory (QelCore& processor);

    /** Replaces the system's dialogs (tests answer in the user's place). */
    void setDialogs (std::unique_ptr<PresetDialogs> replacement) { dialogs = std::move (replacement); }

    juce::Colour backgroundColour;
    juce::Colour textColour;
    juce::Component* editor = nullptr;
    QelCore* processor = nullptr;
    juce::String text;
    PresetMenuState menuState;

private:
    // Owns any open file dialog, so a dialog never answers a chooser that
    // is gone.
    std::unique_ptr<PresetDialogs> dialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetChooser)
};

/** The whole bar: left arrow, name box, right arrow. It draws nothing itself. */
class PresetComponent : public juce::Component,
                        public juce::Button::Listener
{
public:
    PresetComponent() = default;
    ~PresetComponent() override;

    void initialise (QelCore& processor, juce::Component& editorWindow);

    /** Places the bar and lays out its children: the arrows arrowWidth wide
        at both ends, the name box between them overlapping each by a pixel. */
    void setBounds (int x, int y, int width, int height);
    using juce::Component::setBounds;

    void buttonClicked (juce::Button*) override;

    QelCore* processor = nullptr;
    std::unique_ptr<PresetChooser> chooser;
    QelArrowButton previousButton;
    QelArrowButton nextButton;
    int arrowWidth = 20;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};

} // namespace harlune
