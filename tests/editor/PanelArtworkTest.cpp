// The panel's artwork, painted into an image and read back at its pixels.
// Texts are checked by where their ink falls, since the system faces that
// stand in for "Verdana" and "Arial" differ between machines.

#include "PanelFixture.h"

#include <vector>

using namespace harlune;
using namespace harlune::test;

namespace
{

struct PanelArtwork : PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        openEditor();
        artwork = paintArtwork (panel());
    }

    juce::Image artwork;
};

constexpr juce::uint32 headerGrey = 0xffaaaaaa;
constexpr juce::uint32 captionGrey = 0xff888888;
constexpr juce::uint32 majorTick = 0xff999999;
constexpr juce::uint32 minorTick = 0xff444444;
constexpr juce::uint32 background = 0xff1c1c1e;

struct Frame
{
    const char* title;
    int x, y, width;
    juce::uint32 bar, titleColour;
};

const Frame frames[] = {
    { "DCO", 16, 42, 378, 0xff631f1f, 0xffaaaaaa },
    { "HPF", 394, 42, 70, 0xff631f1f, 0xffaaaaaa },
    { "VCF", 464, 42, 317, 0xff631f1f, 0xffaaaaaa },
    { "MASTER", 16, 210, 206, 0xffafaf9b, 0xff212121 },
    { "VCA", 222, 210, 59, 0xff631f1f, 0xffaaaaaa },
    { "ADSR", 281, 210, 209, 0xff631f1f, 0xffaaaaaa },
    { "LFO", 490, 210, 203, 0xff631f1f, 0xffaaaaaa },
    { "CHORUS", 693, 210, 88, 0xff631f1f, 0xffaaaaaa },
    { "CONTROL", 16, 376, 99, 0xffafaf9b, 0xff212121 },
    { "PORTAMENTO", 115, 376, 107, 0xff92341b, 0xffaaaaaa },
    { "CONTROL", 222, 376, 213, 0xff0d417b, 0xffaaaaaa },
    { "ARPEGGIATOR", 435, 376, 347, 0xff0d417b, 0xffaaaaaa },
};
constexpr int frameHeight = 155;

struct ScaleBox
{
    int x, y, width;
};

const ScaleBox scales[] = {
    { 629, 100, 142 },
    { 475, 100, 96 },
    { 404, 100, 50 },
    { 286, 100, 97 },
    { 28, 100, 96 },
    { 28, 267, 50 },
    { 99, 267, 50 },
    { 290, 267, 190 },
    { 500, 267, 95 },
    { 162, 433, 51 },
    { 232, 433, 190 },
    { 715, 433, 51 },
};

// The 46 fader captions' boxes in drawing order, with the faders where the
// layout puts them.
const juce::Rectangle<int> captionBoxes[] = {
    { 476, 72, 48, 20 },
    { 522, 72, 48, 20 },
    { 630, 72, 48, 20 },
    { 677, 72, 48, 20 },
    { 722, 72, 48, 20 },
    { 405, 72, 48, 20 },
    { 288, 72, 48, 20 },
    { 334, 72, 48, 20 },
    { 29, 72, 48, 20 },
    { 75, 72, 48, 20 },
    { 29, 240, 48, 20 },
    { 100, 240, 48, 20 },
    { 293, 240, 48, 20 },
    { 338, 240, 48, 20 },
    { 385, 240, 48, 20 },
    { 430, 240, 48, 20 },
    { 502, 240, 48, 20 },
    { 546, 230, 48, 20 },
    { 546, 240, 48, 20 },
    { 155, 230, 58, 20 },
    { 155, 240, 58, 20 },
    { 591, 230, 58, 20 },
    { 591, 240, 58, 20 },
    { 636, 230, 58, 20 },
    { 636, 240, 58, 20 },
    { 696, 240, 48, 20 },
    { 730, 240, 48, 20 },
    { 164, 406, 48, 20 },
    { 234, 396, 48, 20 },
    { 234, 406, 48, 20 },
    { 280, 396, 48, 20 },
    { 280, 406, 48, 20 },
    { 372, 396, 48, 20 },
    { 372, 406, 48, 20 },
    { 326, 396, 48, 20 },
    { 326, 406, 48, 20 },
    { 717, 406, 48, 20 },
    { 16, 396, 58, 20 },
    { 16, 406, 58, 20 },
    { 60, 396, 58, 20 },
    { 60, 406, 58, 20 },
    { 538, 396, 58, 20 },
    { 538, 406, 58, 20 },
    { 570, 406, 58, 20 },
    { 610, 406, 58, 20 },
    { 662, 406, 58, 20 },
};

int countPixels (const juce::Image& image, juce::Rectangle<int> box, juce::uint32 argb)
{
    int count = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            count += pixel (image, x, y) == argb ? 1 : 0;
    return count;
}

} // namespace

TEST_F (PanelArtwork, BackgroundFillsWhatNothingElseCovers)
{
    // Below the bottom frames (row 531 on) and the margins beside the frames.
    EXPECT_EQ (0, inkIn (artwork, { 0, 531, 796, 22 }));
    EXPECT_EQ (0, inkIn (artwork, { 0, 42, 16, 489 }));
    EXPECT_EQ (0, inkIn (artwork, { 783, 42, 13, 489 }));
    // The gaps between the frame rows.
    EXPECT_EQ (0, inkIn (artwork, { 0, 197, 796, 13 }));
    EXPECT_EQ (0, inkIn (artwork, { 0, 365, 796, 11 }));
}

TEST_F (PanelArtwork, HeaderBandsCutTheLettersAtTheirRows)
{
    // Ten bands: each starts where the last one's growth leaves off and is a
    // tenth of its start row high.
    std::vector<float> starts;
    for (float r = 4.0f; r < 40.0f;)
    {
        starts.push_back (r);
        const float t = r / 40.0f;
        r = r + t * r * 0.3f + 1.6f;
    }
    const float expected[] = { 4.0f, 5.72f, 7.5654f, 9.5947f, 11.8851f, 14.5445f, 17.7311f, 21.689f, 26.8171f, 33.8108f };
    ASSERT_EQ (std::size (expected), starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR (expected[i], starts[i], 1e-4f) << i;

    // Rows wholly inside a band are background across the whole width, even
    // through the letters.
    for (const int row : { 12, 15, 18, 22, 27, 28, 34, 35, 36 })
        EXPECT_EQ (0, inkIn (artwork, { 0, row, 796, 1 })) << "row " << row;

    // Between the bands the header letters show in their grey.
    for (const int row : { 20, 25, 31, 38 })
        EXPECT_GT (countPixels (artwork, { 0, row, 796, 1 }, headerGrey), 0) << "row " << row;
}

TEST_F (PanelArtwork, HeaderTextsStayInTheirColumns)
{
    // "QEL V2" from column 18, "HARLUNE" up to column 780; nothing between
    // the two boxes or beside them.
    EXPECT_GT (inkIn (artwork, { 18, 0, 307, 42 }), 200);
    EXPECT_GT (inkIn (artwork, { 404, 0, 376, 42 }), 200);
    EXPECT_EQ (0, inkIn (artwork, { 325, 0, 79, 42 }));
    EXPECT_EQ (0, inkIn (artwork, { 0, 0, 18, 42 }));
    EXPECT_EQ (0, inkIn (artwork, { 780, 0, 16, 42 }));
}

TEST_F (PanelArtwork, ScalesHaveElevenTicksInTwoGreys)
{
    const int tickRows[] = { 0, 8, 16, 25, 33, 42, 50, 58, 67, 75, 84 };

    for (const auto& s : scales)
    {
        SCOPED_TRACE (juce::String (s.x) + ", " + juce::String (s.y));
        const int middle = s.x + s.width / 2;

        for (int i = 0; i <= 10; ++i)
        {
            const int row = s.y + tickRows[i];
            const auto colour = (i == 0 || i == 5 || i == 10) ? majorTick : minorTick;
            EXPECT_EQ (colour, pixel (artwork, middle, row)) << "tick " << i;
            // A tick runs the scale's whole width, between its label boxes.
            EXPECT_EQ (colour, pixel (artwork, s.x + 10, row)) << "tick " << i;
            EXPECT_EQ (colour, pixel (artwork, s.x + s.width - 11, row)) << "tick " << i;
        }

        // Between two ticks the background shows.
        EXPECT_EQ (background, pixel (artwork, middle, s.y + 4));
        EXPECT_EQ (background, pixel (artwork, middle, s.y + 80));

        // Each label stands at both ends of its major tick, in a 10-pixel box
        // reaching from 9 rows above the tick to the tick itself.
        for (const int tick : { 0, 42, 84 })
        {
            const int top = s.y + tick - 9;
            EXPECT_GT (inkIn (artwork, { s.x, top, 10, 9 }), 0) << "left label at " << tick;
            EXPECT_GT (inkIn (artwork, { s.x + s.width - 10, top, 10, 9 }), 0) << "right label at " << tick;
        }
    }
}

TEST_F (PanelArtwork, AScaleWithoutWidthDrawsItsLabelsButNoTick)
{
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (image);
        g.fillAll (panelBackground);
        panel().drawFaderScale (g, 150.0f, 50.0f, -60.0f, 84.0f, "10", "5", "0");
    }

    // The labels stand at 150 and at 150 - 60 - 10 = 80; a tick would run
    // between them.
    EXPECT_GT (inkIn (image, { 150, 41, 10, 10 }), 0);
    EXPECT_GT (inkIn (image, { 80, 41, 10, 10 }), 0);
    for (const int row : { 50, 58, 92, 134 })
        EXPECT_EQ (0, inkIn (image, { 92, row, 56, 1 })) << "row " << row;
}

TEST_F (PanelArtwork, FramesHaveTheirBarsSideLinesAndTitles)
{
    for (const auto& f : frames)
    {
        SCOPED_TRACE (f.title + juce::String (" at ") + juce::String (f.x));
        const int left = f.x;
        const int right = f.x + f.width;
        const int bottom = f.y + frameHeight;

        // Title bar rows y..y+19 and bottom bar rows bottom-5..bottom-1, from
        // column x + 1 to x + width - 2.
        for (const int row : { f.y, f.y + 19, bottom - 5, bottom - 1 })
        {
            EXPECT_EQ (f.bar, pixel (artwork, left + 1, row)) << "row " << row;
            EXPECT_EQ (f.bar, pixel (artwork, right - 2, row)) << "row " << row;
        }
        EXPECT_EQ (background, pixel (artwork, left + 1, f.y + 20));
        EXPECT_EQ (background, pixel (artwork, left + 1, bottom - 6));
        EXPECT_EQ (background, pixel (artwork, left + 1, bottom));

        // The side lines run from y + 22 to bottom - 8, two pixels clear of
        // both bars.
        for (const int column : { left, right })
        {
            for (const int row : { f.y + 22, f.y + 80, bottom - 8 })
                EXPECT_EQ (headerGrey, pixel (artwork, column, row)) << "column " << column << " row " << row;
            for (const int row : { f.y + 20, f.y + 21, bottom - 7, bottom - 6 })
                EXPECT_NE (headerGrey, pixel (artwork, column, row)) << "column " << column << " row " << row;
        }

        // The title is drawn in its colour inside the bar.
        EXPECT_GT (countPixels (artwork, { left + 1, f.y, f.width - 2, 20 }, f.titleColour), 0);
    }

    // The last frame of the bottom row reaches column 782, the others 781.
    EXPECT_EQ (headerGrey, pixel (artwork, 782, 450));
    EXPECT_NE (headerGrey, pixel (artwork, 782, 300));
    EXPECT_EQ (headerGrey, pixel (artwork, 781, 300));
}

TEST_F (PanelArtwork, IconsAndConnectorsAreStrokedTwoPixelsWide)
{
    // The stem from the pulse-width bracket down to its switch (x = 139) and
    // the bracket's top line (y = 71) cover the two pixels either side.
    for (const int row : { 80, 100 })
    {
        EXPECT_EQ (captionGrey, pixel (artwork, 138, row));
        EXPECT_EQ (captionGrey, pixel (artwork, 139, row));
        EXPECT_EQ (background, pixel (artwork, 136, row));
        EXPECT_EQ (background, pixel (artwork, 141, row));
    }
    EXPECT_EQ (captionGrey, pixel (artwork, 120, 70));
    EXPECT_EQ (captionGrey, pixel (artwork, 120, 71));
    EXPECT_EQ (background, pixel (artwork, 120, 68));

    // Connector from the filter's envelope switch up to its fader, and the
    // sub-oscillator bracket.
    EXPECT_EQ (captionGrey, pixel (artwork, 584, 90));
    EXPECT_EQ (captionGrey, pixel (artwork, 620, 70));
    EXPECT_EQ (captionGrey, pixel (artwork, 290, 71));

    // The gate mark's top line (y = 305, x 255..265) beside the VCA switch.
    EXPECT_EQ (captionGrey, pixel (artwork, 260, 304));
    EXPECT_EQ (captionGrey, pixel (artwork, 260, 305));

    // Each waveform and envelope mark leaves ink in its own small box.
    const juce::Rectangle<int> marks[] = {
        { 152, 114, 15, 5 },
        { 152, 147, 15, 6 },
        { 598, 119, 15, 6 },
        { 598, 150, 15, 6 },
        { 252, 283, 15, 6 },
        { 188, 86, 14, 7 },
        { 222, 86, 14, 7 },
        { 256, 86, 14, 7 },
    };
    for (const auto& box : marks)
        EXPECT_GT (countPixels (artwork, box, captionGrey), 0) << box.toString();
}

TEST_F (PanelArtwork, CaptionsAndSwitchLabelsInkTheirBoxes)
{
    // The captions with the faders where the layout puts them, and the
    // switch-position labels' fixed boxes.
    const juce::Rectangle<int> switchLabels[] = {
        { 152, 123, 20, 10 },
        { 152, 136, 20, 10 },
        { 152, 157, 20, 10 },
        { 255, 98, 20, 10 },
        { 251, 294, 25, 10 },
        { 251, 316, 25, 10 },
        { 180, 284, 20, 10 },
        { 180, 300, 20, 10 },
        { 180, 317, 20, 10 },
        { 620, 284, 25, 10 },
        { 620, 300, 25, 10 },
        { 620, 317, 25, 10 },
        { 700, 449, 25, 10 },
        { 700, 465, 25, 10 },
        { 700, 482, 25, 10 },
        { 645, 449, 25, 10 },
        { 645, 465, 27, 10 },
        { 645, 482, 25, 10 },
        { 140, 449, 25, 10 },
        { 140, 465, 27, 10 },
        { 140, 482, 25, 10 },
    };

    for (const auto& box : captionBoxes)
        EXPECT_GT (inkIn (artwork, box), 0) << box.toString();
    for (const auto& box : switchLabels)
        EXPECT_GT (inkIn (artwork, box), 0) << box.toString();
}

TEST_F (PanelArtwork, CaptionsMoveWithTheirFaderAndNothingElseDoes)
{
    // The LFO delay fader carries eight captions: its own two lines and the
    // six over the trigger switch, the LFO buttons and the chorus.
    std::vector<juce::Rectangle<int>> before;
    for (const int row : { 18, 19, 22, 23, 24, 25, 26, 27 })
        before.push_back (captionBoxes[row - 1]);
    const juce::Point<int> shift { -400, 40 };

    panel().lfoDelayTimeFader.setTopLeftPosition (panel().lfoDelayTimeFader.getPosition() + shift);
    const auto moved = paintArtwork (panel());

    juce::RectangleList<int> captionAreas;
    for (const auto& box : before)
    {
        // Anti-aliasing may reach a pixel past a box.
        captionAreas.add (box.expanded (2));
        captionAreas.add ((box + shift).expanded (2));

        // Gone from the old place (the rows above 232 are the frame's title
        // bar and its gap, where nothing else is grey)...
        EXPECT_EQ (0, countPixels (moved, box.withTrimmedTop (2), captionGrey)) << box.toString();

        // ...and drawn at the new one.
        int changed = 0;
        const auto target = box + shift;
        for (int y = target.getY(); y < target.getBottom(); ++y)
            for (int x = target.getX(); x < target.getRight(); ++x)
                changed += pixel (moved, x, y) != pixel (artwork, x, y) ? 1 : 0;
        EXPECT_GT (changed, 0) << target.toString();
    }

    // Scales, frames, icons, switch labels and every other caption stay.
    for (int y = 0; y < artwork.getHeight(); ++y)
    {
        for (int x = 0; x < artwork.getWidth(); ++x)
        {
            if (! captionAreas.containsPoint (x, y))
            {
                ASSERT_EQ (pixel (artwork, x, y), pixel (moved, x, y)) << x << ", " << y;
            }
        }
    }
}
