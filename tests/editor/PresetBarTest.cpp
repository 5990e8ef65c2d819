// The preset bar: stepping through the sorted preset files, the name box and
// its refresh, and the layout of the bar.

#include "PresetFixture.h"
#include "support/MessageLoop.h"

using namespace harlune;
using harlune::test::str;

namespace
{
using PresetBarTest = test::PresetFixture;

// Upper-cases the whole path, giving the processor a current path that matches a preset file only
// when letter case is ignored.
juce::String upper (const juce::File& file)
{
    return file.getFullPathName().toUpperCase();
}
}

// Each case sets the current path, the name "Before" and a volume of 0.9, steps once, and then
// checks either that all three are untouched or that the expected file loaded; the cases run one
// after another on the same processor.
TEST_F (PresetBarTest, SteppingThroughTheSortedFiles)
{
    // Sorted: A, Bass/B1, Bass/b2, C (the folder's files between A and C).
    const auto a = addPreset ("A.hrlprog", 0.1f);
    // C is added before the Bass files, so the step order has to come from sorting and not from
    // the order the files were made in.
    const auto c = addPreset ("C.hrlprog", 0.4f);
    const auto b1 = addPreset ("Bass/B1.hrlprog", 0.2f);
    const auto b2 = addPreset ("Bass/b2.hrlprog", 0.3f);
    // A default-constructed File marks the cases in which no preset may load.
    const juce::File none;

    struct Case
    {
        const char* what;
        juce::String current;
        int delta;
        juce::File loaded; // none: nothing loads
    };

    // Stepping does not wrap: next from C and previous from A load nothing. An empty path, or one
    // outside the preset folder, steps as if from before the first file, so next gives A and
    // previous gives nothing. The upper-cased B1 path still finds B1, so its neighbours are b2 and
    // A.
    const Case cases[] = {
        { "last file, next", c.getFullPathName(), +1, none },
        { "first file, previous", a.getFullPathName(), -1, none },
        { "first file, next", a.getFullPathName(), +1, b1 },
        { "into the subfolder", b1.getFullPathName(), +1, b2 },
        { "out of the subfolder", b2.getFullPathName(), +1, c },
        { "back into the subfolder", c.getFullPathName(), -1, b2 },
        { "empty path, next", {}, +1, a },
        { "empty path, previous", {}, -1, none },
        { "other letter case, next", upper (b1), +1, b2 },
        { "other letter case, previous", upper (b1), -1, a },
        { "outside the folder, next", "/elsewhere/B1.hrlprog", +1, a },
        { "outside the folder, previous", "/elsewhere/B1.hrlprog", -1, none },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        core->setCurrentProgramPath (test.current);
        // The name and volume are reset before each step so that a load, which takes both from the
        // file, shows as a change even when an earlier case loaded the same preset; the added
        // presets hold volumes 0.1 to 0.4, never 0.9.
        core->changeProgramName (0, "Before");
        core->getParameterStore().parametersById[ParameterIds::volume]->setValueNotifyingHost (0.9f);

        // stepPreset works on the processor alone, without a bar, so only the ordering and loading
        // are tested here.
        stepPreset (*core, test.delta);

        // When nothing loads, the path, name and volume must all be as arranged; otherwise the
        // path is the file's, the name is its file name without the extension, and the volume has
        // moved away from 0.9.
        if (test.loaded == none)
        {
            EXPECT_EQ (test.current, core->getCurrentProgramPath());
            EXPECT_EQ (str ("Before"), core->getCurrentProgramName());
            EXPECT_FLOAT_EQ (0.9f, value (ParameterIds::volume));
        }
        else
        {
            EXPECT_EQ (test.loaded.getFullPathName(), core->getCurrentProgramPath());
            EXPECT_EQ (test.loaded.getFileNameWithoutExtension(), core->getCurrentProgramName());
            EXPECT_NE (0.9f, value (ParameterIds::volume));
        }
    }
}

// An empty preset folder and a deleted one must both leave the empty current path and the old
// name, in either direction.
TEST_F (PresetBarTest, NoFilesNoStep)
{
    // Empty preset folder, then a missing one.
    for (bool missing : { false, true })
    {
        if (missing)
        {
            // The second pass deletes the folder, so the processor then points at a preset folder
            // that no longer exists.
            ASSERT_TRUE (presets.deleteRecursively());
        }

        for (int delta : { +1, -1 })
        {
            core->setCurrentProgramPath ({});
            core->changeProgramName (0, "Before");
            stepPreset (*core, delta);
            EXPECT_EQ (juce::String(), core->getCurrentProgramPath());
            EXPECT_EQ (str ("Before"), core->getCurrentProgramName());
        }
    }
}

// Pad 2 must come before Pad 10, so numbers in names are ordered by value, not character by
// character, where '1' would sort before '2'.
TEST_F (PresetBarTest, ArrowsStepAndRefreshTheName)
{
    const auto pad2 = addPreset ("Pad 2.hrlprog");
    const auto pad10 = addPreset ("Pad 10.hrlprog");
    makeBar();
    EXPECT_EQ (str ("Startup"), chooser().text);

    // triggerClick only posts the click, so pending messages must be dispatched before the step
    // and the name box's refresh can be seen.
    bar->nextButton.triggerClick();
    test::dispatchPendingMessages();
    EXPECT_EQ (pad2.getFullPathName(), core->getCurrentProgramPath());
    EXPECT_EQ (str ("Pad 2"), chooser().text);

    bar->nextButton.triggerClick();
    test::dispatchPendingMessages();
    EXPECT_EQ (str ("Pad 10"), chooser().text);

    // At the end of the list the name stays.
    bar->nextButton.triggerClick();
    // Next from the last file loads nothing, so the path is still Pad 10's.
    test::dispatchPendingMessages();
    EXPECT_EQ (pad10.getFullPathName(), core->getCurrentProgramPath());

    // Previous from Pad 10 goes back one file to Pad 2.
    bar->previousButton.triggerClick();
    test::dispatchPendingMessages();
    EXPECT_EQ (str ("Pad 2"), chooser().text);
}

// Before initialise there is no chooser; initialise creates it and lays the bar out at a default
// size, which setBounds then replaces.
TEST_F (PresetBarTest, LayoutAtTheSetUpAndThePlacedSize)
{
    PresetComponent placed;
    EXPECT_EQ (nullptr, placed.chooser);
    placed.initialise (*core, editorWindow);

    // As set up, before the panel places it.
    EXPECT_EQ (juce::Rectangle<int> (20, 0, 215, 17), placed.getBounds());
    // At 215 wide each arrow is 20 wide at its end (next at 215 - 20 = 195), and the chooser spans
    // 19 to 196, overlapping each arrow by one pixel.
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 20, 17), placed.previousButton.getBounds());
    EXPECT_EQ (juce::Rectangle<int> (195, 0, 20, 17), placed.nextButton.getBounds());
    EXPECT_EQ (juce::Rectangle<int> (19, 0, 177, 17), placed.chooser->getBounds());

    placed.setBounds (248, 10, 300, 22);
    EXPECT_EQ (juce::Rectangle<int> (248, 10, 300, 22), placed.getBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 20, 22), placed.previousButton.getBounds());
    // At 300 wide the next arrow moves to 300 - 20 = 280, and the chooser widens to 262, from 19
    // to 281, keeping its one-pixel overlaps; every height follows the 22 of the bounds.
    EXPECT_EQ (juce::Rectangle<int> (280, 0, 20, 22), placed.nextButton.getBounds());
    EXPECT_EQ (juce::Rectangle<int> (19, 0, 262, 22), placed.chooser->getBounds());

    EXPECT_TRUE (placed.previousButton.pointsLeft);
    EXPECT_FALSE (placed.nextButton.pointsLeft);
    for (auto* arrow : { &placed.previousButton, &placed.nextButton })
    {
        // The fill colour's alpha byte is zero, so neither the arrows nor the name box paint a
        // background of their own.
        EXPECT_EQ (0x00282828u, arrow->fillColour.getARGB());
        EXPECT_EQ (0xff969696u, arrow->lineColour.getARGB());
        EXPECT_FALSE (arrow->getToggleState());
    }
    EXPECT_EQ (0x00282828u, placed.chooser->backgroundColour.getARGB());
    EXPECT_EQ (0xff969696u, placed.chooser->textColour.getARGB());
}

// The chooser is painted into an image of the size it has in the bar, 262 by 22, after the program
// is renamed and updateText has copied the new name into the box.
TEST_F (PresetBarTest, NameBoxDrawing)
{
    makeBar();
    core->changeProgramName (0, "Warm Pad");
    chooser().updateText();

    // Painted over red: the fill has no alpha and leaves what lies beneath.
    const juce::Colour red (0xffff0000);
    juce::Image image (juce::Image::ARGB, 262, 22, true);
    {
        juce::Graphics g (image);
        g.fillAll (red);
        chooser().paintEntireComponent (g, false);
    }

    // The midpoints of the left, right, top and bottom edges hold the line colour, so the box has
    // a one-pixel outline; at x 5, just inside it, the red is untouched.
    for (const auto& [x, y] : { std::pair { 0, 11 }, { 261, 11 }, { 131, 0 }, { 131, 21 } })
        EXPECT_EQ (0xff969696u, image.getPixelAt (x, y).getARGB()) << x << ", " << y;
    EXPECT_EQ (red, image.getPixelAt (5, 11));

    // The name: ink (neither red nor nearly red) centred in the box.
    int left = 262, right = -1, top = 22, bottom = -1;
    // Only the inside, one pixel in from the outline, is scanned; a pixel counts as ink when its
    // red falls below 0xe0 or its green rises above 0x20, so red that is only slightly blended at
    // glyph edges is not counted.
    for (int y = 1; y < 21; ++y)
        for (int x = 1; x < 261; ++x)
            if (image.getPixelAt (x, y).getRed() < 0xe0 || image.getPixelAt (x, y).getGreen() > 0x20)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    // At least one ink pixel must have been found, or right would still be -1 and left 262.
    ASSERT_GE (right, left);
    // The ink's centre must lie within 2 pixels of 131 across (262 / 2) and within 2.5 of 11 down
    // (22 / 2).
    EXPECT_NEAR (131.0, (left + right) / 2.0, 2.0);
    EXPECT_NEAR (11.0, (top + bottom) / 2.0, 2.5);
    EXPECT_GT (right - left, 40); // "Warm Pad" in bold 14
    EXPECT_LT (bottom - top, 16);
}
