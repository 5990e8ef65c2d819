/*
 * Runs the preset bar. stepPreset moves the current program one file along the list that
 * listPresetFiles returns. PresetChooser shows the program's name and turns preset-menu choices
 * into processor calls or asynchronous file dialogs. PresetComponent places the name box between
 * two arrow buttons and sends their clicks to stepPreset. Menu commands and arrow clicks end with
 * updateText, which rereads the name from the processor. Dialog callbacks run later, on the
 * message thread, and capture the chooser and the processor.
 */
#include "editor/PresetBar.h"

#include "editor/QelComponent.h"
#include "processor/PresetFolder.h"
#include "processor/QelCore.h"

namespace harlune
{

// Finds the current program among the listed files by its full path. When none matches, index
// stays -1, so +1 loads the first file and -1 gives -2 and loads nothing. With five files and the
// current one at index 4, +1 gives 5, which is out of range, so nothing changes. An empty list
// never loads anything.
void stepPreset (QelCore& processor, int delta)
{
    const auto files = listPresetFiles (processor);
    const auto current = processor.getCurrentProgramPath();

    int index = -1;
    for (int i = 0; i < files.size(); ++i)
    {
        // The comparison ignores case, so a stored path that differs only in letter case still
        // counts as the current file.
        if (files.getReference (i).getFullPathName().equalsIgnoreCase (current))
        {
            index = i;
            break;
        }
    }

    const int target = index + delta;
    if (target >= 0 && target < files.size())
        processor.loadPresetFile (files.getReference (target));
}

//==============================================================================
PresetChooser::PresetChooser (QelCore& p, juce::Component& editorWindow)
    : editor (&editorWindow),
      processor (&p),
      dialogs (createSystemPresetDialogs())
{
    // Shows the name at once. The colours set here are replaced by PresetComponent::initialise.
    updateText();
    backgroundColour = juce::Colour (0x00000000);
    textColour = juce::Colour (0xff969696);
}

PresetChooser::~PresetChooser() = default;

void PresetChooser::updateText()
{
    text = processor->getCurrentProgramName();
    repaint();
}

void PresetChooser::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat();

    g.setColour (backgroundColour);
    // Both background colours this box is given have zero alpha, so this fill leaves the panel's
    // artwork visible under the outline and text.
    g.fillAll();
    g.setColour (textColour);
    g.drawRect (box, 1.0f);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (text, box, juce::Justification::centred, false);
}

void PresetChooser::mouseDown (const juce::MouseEvent&)
{
    // The menu is rebuilt on every click from the processor, so its toggles and file list are
    // current. menuState keeps the id-to-path map of this build, and menuItemChosen reads it for
    // preset items.
    auto menu = menuState.buildMenu (*processor);
    // The menu opens at least as wide as the box. forComponent hands this chooser to menuCallback,
    // or null if the chooser was deleted in the meantime.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        juce::ModalCallbackFunction::forComponent (menuCallback, this));
}

void PresetChooser::menuCallback (int result, PresetChooser* chooser)
{
    if (chooser != nullptr)
        chooser->menuItemChosen (result);
}

void PresetChooser::menuItemChosen (int itemId)
{
    if (itemId == 0)
        return;

    // The settings are taken for every command, before the switch, so the processor must have
    // settings even for commands that do not use them.
    auto& settings = *processor->getSettings();

    switch (itemId)
    {
        case PresetMenuState::savePresetId: savePresetWithChooser (*processor); break;
        case PresetMenuState::loadPresetId: loadPresetWithChooser (*processor); break;
        case PresetMenuState::movePresetsId: movePresetsWithChooser (*processor); break;
        case PresetMenuState::loadTuningId: loadTuningWithChooser (*processor); break;
        case PresetMenuState::showPresetsFolderId: showPresetsFolder (*processor); break;
        // This item does nothing, but it still reaches the updateText call at the end.
        case PresetMenuState::renamePresetId: break;

        case PresetMenuState::deleteMidiMappingId:
            processor->clearMidiMap();
            break;

        case PresetMenuState::disableProgramChangeId:
            settings.setMidiProgramChangeDisabled (! settings.midiProgramChangeDisabled);
            break;

        case PresetMenuState::disableMidiOutputId:
            settings.setMidiOutputDisabled (! settings.midiOutputDisabled);
            break;

        case PresetMenuState::keepMidiMappingId:
            processor->keepMidiMapping = ! processor->keepMidiMapping;
            break;

        case PresetMenuState::resetTuningId:
        {
            // Voices read the table when they start a note; the callback lock
            // keeps them from seeing it half rewritten.
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->getSynthParams()->resetTuningTable();
            break;
        }

        case PresetMenuState::restoreSizeId:
            settings.setScale (1.0f);
            // Keeps the editor's position and sets it back to the panel's own size, which matches
            // the scale of 1 just stored.
            editor->setBounds (editor->getX(), editor->getY(), QelComponent::panelWidth, QelComponent::panelHeight);
            break;

        default:
            // Ids from firstPresetId up are preset entries, mapped back to their path by the last
            // buildMenu. Any other unknown id does nothing.
            if (itemId >= PresetMenuState::firstPresetId)
                processor->loadPresetFile (juce::File (menuState.getPathForId (itemId)));
            break;
    }

    // Runs after every command, including those that only open a dialog. The load and save
    // callbacks call it again once the file is known.
    updateText();
}

juce::File PresetChooser::getPresetDirectory (QelCore& p)
{
    return juce::File (p.getPresetFolder());
}

// The dialogs answer later, on the message thread. Their callbacks may use
// this chooser: it owns the dialogs, and deleting them closes any dialog that
// is still open without calling back.

void PresetChooser::loadPresetWithChooser (QelCore& p)
{
    // The callback captures this and p by reference. The chooser owns the dialogs, which covers
    // this, but p must outlive any open dialog.
    dialogs->chooseFile ({ FileRequest::Kind::openFile, "Please choose a valid preset.", getPresetDirectory (p), "*.hrlprog" },
                         [this, &p] (const juce::File& file)
                         {
                             p.loadPresetFile (file);
                             updateText();
                         });
}

void PresetChooser::savePresetWithChooser (QelCore& p)
{
    // The dialog opens beside the current program's file while that exists,
    // else in the preset folder, with the program's name as it stands.
    auto folder = juce::File::addTrailingSeparator (getPresetDirectory (p).getFullPathName());
    const auto currentPath = p.getCurrentProgramPath();
    // An empty or relative path, or a file that no longer exists, leaves the dialog in the preset
    // folder.
    if (juce::File::isAbsolutePath (currentPath))
        if (const juce::File current (currentPath); current.exists())
            folder = juce::File::addTrailingSeparator (current.getParentDirectory().getFullPathName());

    // A folder F/ and a program named Brass give the proposed file F/Brass.hrlprog.
    const juce::File initialFile (folder + p.getCurrentProgramName() + ".hrlprog");

    dialogs->chooseFile ({ FileRequest::Kind::saveFile, "Save preset.", initialFile, "*.hrlprog" },
                         [this, &p] (juce::File file)
                         {
                             // A name without the extension gets it appended: Brass becomes
                             // Brass.hrlprog, and Brass.txt becomes Brass.txt.hrlprog.
                             if (! file.getFileExtension().equalsIgnoreCase (".hrlprog"))
                                 file = juce::File (file.getFullPathName() + ".hrlprog");

                             // Names the program after its file; the current
                             // program path stays the file loaded last.
                             const auto xml = p.createStateXml (file.getFileNameWithoutExtension());

                             // A failed write is reported in an alert, and nothing is retried.
                             if (! writePresetFile (file, *xml))
                                 dialogs->reportSaveFailure (file);

                             updateText();
                         });
}

void PresetChooser::loadTuningWithChooser (QelCore& p)
{
    const juce::File start (p.getSettings()->getTuningDirectory());

    dialogs->chooseFile ({ FileRequest::Kind::openFile, "Please choose a tun file.", start, "*.tun" },
                         [&p] (const juce::File& file)
                         {
                             p.loadTuningFile (file);
                             // Remembered even when it did not load, so the
                             // next dialog opens where the user looked last.
                             p.getSettings()->setTuningDirectory (file);
                         });
}

void PresetChooser::movePresetsWithChooser (QelCore& p)
{
    // There is no filter because the request picks a folder, not a file.
    dialogs->chooseFile ({ FileRequest::Kind::openFolder, "Please choose a new preset folder.", getPresetDirectory (p), {} },
                         [&p] (const juce::File& folder)
                         { p.setPresetFolder (folder); });
}

void PresetChooser::showPresetsFolder (QelCore& p)
{
    const auto folder = getPresetDirectory (p);
    // If the preset folder does not exist, nothing is opened.
    if (folder.exists())
        dialogs->showFolder (folder);
}

//==============================================================================
PresetComponent::~PresetComponent() = default;

void PresetComponent::initialise (QelCore& p, juce::Component& editorWindow)
{
    processor = &p;

    // The fill 0x00282828 has no alpha: the panel's artwork shows through.
    for (auto* arrow : { &previousButton, &nextButton })
    {
        arrow->initialise (arrow == &previousButton);
        arrow->setToggleState (false, juce::dontSendNotification);
        arrow->addListener (this);
        arrow->lineColour = juce::Colour (0xff969696);
        arrow->fillColour = juce::Colour (0x00282828);
        addAndMakeVisible (*arrow);
    }

    // Set before the setBounds call below, which reads it to place the arrows.
    arrowWidth = 20;

    // The chooser is created only here, so a setBounds call before initialise lays out just the
    // arrows. The colours set next replace the ones set in the chooser's constructor.
    chooser = std::make_unique<PresetChooser> (p, editorWindow);
    chooser->textColour = juce::Colour (0xff969696);
    chooser->backgroundColour = juce::Colour (0x00282828);
    addAndMakeVisible (*chooser);

    // With width 215 and 20-wide arrows, previous spans 0–20 and next 195–215. The name box starts
    // at 19 with width 177, reaching 196, so it sits one pixel under each arrow.
    setBounds (20, 0, 215, 17);
}

void PresetComponent::setBounds (int x, int y, int width, int height)
{
    juce::Component::setBounds (x, y, width, height);

    previousButton.setBounds (0, 0, arrowWidth, height);
    nextButton.setBounds (width - arrowWidth, 0, arrowWidth, height);
    if (chooser != nullptr)
        chooser->setBounds (arrowWidth - 1, 0, width - 2 * arrowWidth + 2, height);
}

void PresetComponent::buttonClicked (juce::Button* button)
{
    // Each arrow steps one file and then refreshes the name, whether or not a file was loaded.
    if (button == &nextButton)
    {
        stepPreset (*processor, +1);
        chooser->updateText();
    }
    else if (button == &previousButton)
    {
        stepPreset (*processor, -1);
        chooser->updateText();
    }
}

} // namespace harlune
