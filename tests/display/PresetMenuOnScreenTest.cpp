// The preset menu, a file dialog and the save warning as the user meets them:
// real windows on a (virtual) display, opened by the preset bar and dismissed
// again.

#include "editor/EditorTestSupport.h"
#include "editor/QelComponent.h"
#include "processor/QelCore.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

using namespace harlune;
using namespace harlune::test;

namespace
{
/** The top-level windows of the given class now on the desktop. */
template <typename Window>
std::vector<Window*> windowsOf()
{
    // Walks the desktop's top-level components in index order and keeps those whose dynamic type
    // is Window or derives from it. An empty vector means no such window is open, which the tests
    // poll for.
    std::vector<Window*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<Window*> (desktop.getComponent (i)))
            found.push_back (window);
    return found;
}

// Depth-first search below parent, never testing parent itself. Each child is checked before its
// own descendants, so the first matching Child in child order wins. The default predicate accepts
// any Child, and nullptr comes back when nothing matches.
template <typename Child>
Child* findChild (
    juce::Component& parent, const std::function<bool (Child&)>& matches = [] (Child&)
                             { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Child*> (child); c != nullptr && matches (*c))
            return c;
        if (auto* c = findChild<Child> (*child, matches))
            return c;
    }
    return nullptr;
}

// Each test starts from wiped user data and a new core whose editor is a real titled window at
// 40,40. SetUp waits until that window shows, so the window counts the tests take start from a
// settled desktop.
struct PresetMenuOnScreen : ::testing::Test
{
    void SetUp() override
    {
        wipeUserData();
        core = std::make_unique<QelCore>();
        // The fixture owns the editor from here. The cast yields null if the core creates some
        // other editor type, and the assertion turns that into a failure.
        editor.reset (dynamic_cast<QelComponent*> (core->createEditorIfNeeded()));
        ASSERT_NE (nullptr, editor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        ASSERT_TRUE (runMessagesUntil ([this]
                                       { return editor->isShowing(); }));
    }

    void TearDown() override
    {
        // Open menus are dismissed first, and the editor is destroyed before the core it was
        // created from.
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        core.reset();
        wipeUserData();
    }

    // Reaches through the editor's panel, so it may only be called while editor is set.
    PresetChooser& chooser() { return *editor->getPanel().presetBar.chooser; }

    std::unique_ptr<QelCore> core;
    std::unique_ptr<QelComponent> editor;
};
} // namespace

TEST_F (PresetMenuOnScreen, AnyMouseButtonOpensTheMenuAndDismissingItChangesNothing)
{
    using Mods = juce::ModifierKeys;
    // Each button gets a full open-and-dismiss cycle. The program is renamed to Before first, so
    // any rename by the menu would show.
    for (const auto button : { Mods::leftButtonModifier, Mods::rightButtonModifier, Mods::middleButtonModifier })
    {
        SCOPED_TRACE (button);
        // This count includes the editor's own window, so the menu shows up as one more component.
        const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
        core->changeProgramName (0, "Before");

        chooser().mouseDown (mouseEvent (chooser(), { 100, 10 }, { 100, 10 }, Mods (button)));

        // A menu window at the name box, at least as wide as the box.
        ASSERT_TRUE (runMessagesUntil ([&]
                                       { return juce::Desktop::getInstance().getNumComponents() > windowsBefore; }));
        // The newest desktop component is taken to be the menu. The 20-pixel tolerance allows for
        // the menu's border around the box.
        auto* menu = juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1);
        const auto box = chooser().getScreenBounds();
        EXPECT_GE (menu->getWidth(), box.getWidth());
        EXPECT_NEAR (box.getX(), menu->getX(), 20);
        EXPECT_GE (menu->getY(), box.getY());

        // Returns true only if a menu was actually open.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        ASSERT_TRUE (runMessagesUntil ([&]
                                       { return juce::Desktop::getInstance().getNumComponents() == windowsBefore; }));
        // Lets anything the dismissal posted run before the program state is read.
        dispatchPendingMessages();

        // Dismissed: nothing was loaded or renamed.
        EXPECT_EQ (juce::String(), core->getCurrentProgramPath());
        EXPECT_EQ (str ("Before"), core->getCurrentProgramName());
    }
}

TEST_F (PresetMenuOnScreen, AMenuResultForAClosedEditorIsDropped)
{
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    chooser().mouseDown (mouseEvent (chooser(), { 100, 10 }, { 100, 10 }));
    ASSERT_TRUE (runMessagesUntil ([&]
                                   { return juce::Desktop::getInstance().getNumComponents() > windowsBefore; }));

    // The host closes the editor while its menu is open.
    editor.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    // One fewer than before: the menu is gone and so is the editor's window, which windowsBefore
    // counted.
    EXPECT_TRUE (runMessagesUntil ([&]
                                   { return juce::Desktop::getInstance().getNumComponents() == windowsBefore - 1; }));
    dispatchPendingMessages();
    // An empty path shows the menu's result did nothing once the editor was gone.
    EXPECT_EQ (juce::String(), core->getCurrentProgramPath());
}

TEST_F (PresetMenuOnScreen, ARealFileDialogOpensAndIsCancelled)
{
    // The dialog opens asynchronously, so the test polls for it instead of checking at once.
    chooser().menuItemChosen (PresetMenuState::loadPresetId);

    ASSERT_TRUE (runMessagesUntil ([]
                                   { return ! windowsOf<juce::FileChooserDialogBox>().empty(); }));
    auto* dialog = windowsOf<juce::FileChooserDialogBox>().front();
    EXPECT_EQ (str ("Please choose a valid preset."), dialog->getName());
    EXPECT_TRUE (dialog->isCurrentlyModal());

    // Return code 0 takes the cancel path, so nothing is loaded and the name stays Startup.
    dialog->exitModalState (0);
    ASSERT_TRUE (runMessagesUntil ([]
                                   { return windowsOf<juce::FileChooserDialogBox>().empty(); }));
    EXPECT_EQ (juce::String(), core->getCurrentProgramPath());
    EXPECT_EQ (str ("Startup"), core->getCurrentProgramName());
}

TEST_F (PresetMenuOnScreen, SavingWhereNothingCanBeWrittenShowsAWarning)
{
    // The test relies on this folder not existing under the home directory, so writing the file
    // must fail.
    const auto lost = juce::File ("~").getChildFile ("no such folder").getChildFile ("Lost.hrlprog");
    chooser().menuItemChosen (PresetMenuState::savePresetId);

    ASSERT_TRUE (runMessagesUntil ([]
                                   { return ! windowsOf<juce::FileChooserDialogBox>().empty(); }));
    auto* dialog = windowsOf<juce::FileChooserDialogBox>().front();
    EXPECT_EQ (str ("Save preset."), dialog->getName());

    // Type the path and press "Save", as a user would.
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (nullptr, browser);
    browser->setFileName (lost.getFullPathName());
    auto* save = findChild<juce::TextButton> (*dialog, [] (juce::TextButton& b)
                                              { return b.getButtonText() == "Save"; });
    ASSERT_NE (nullptr, save);
    // Clicks Save as a user would, rather than calling the chooser's callback directly.
    save->triggerClick();

    ASSERT_TRUE (runMessagesUntil ([]
                                   { return ! windowsOf<juce::AlertWindow>().empty(); }));
    auto* alert = windowsOf<juce::AlertWindow>().front();
    EXPECT_EQ (str ("The preset was not saved."), alert->getName());
    EXPECT_FALSE (lost.exists());
    // The name box shows the chosen file's name without its extension, even though nothing was
    // written.
    EXPECT_EQ (str ("Lost"), chooser().text);

    alert->exitModalState (0);
    // The test ends only once both the alert and the file dialog have closed.
    ASSERT_TRUE (runMessagesUntil ([]
                                   { return windowsOf<juce::AlertWindow>().empty() && windowsOf<juce::FileChooserDialogBox>().empty(); }));
}
