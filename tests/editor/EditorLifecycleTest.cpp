// Opening and closing the editor many times in one process, also while
// another thread renders audio and changes parameters as a host's automation
// does, and several instances' editors open at once. Run under
// AddressSanitizer, valgrind or ThreadSanitizer, these find leaks, use after
// free and races between the editor and the audio thread.

#include "PanelFixture.h"
#include "support/MessageLoop.h"

#include <atomic>
#include <memory>
#include <thread>

using namespace harlune;
using namespace harlune::test;

namespace
{

constexpr int openings = 50;

struct EditorLifecycle : PanelFixture
{
    /** Opens the editor, lets it paint and run its timer once, closes it. */
    void openUseAndClose()
    {
        openEditor();
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
        }
        panel().timerCallback();
        dispatchPendingMessages();
        closeEditor();
        dispatchPendingMessages();
    }
};

/** Another instance of the plug-in in the same host, with its window open. */
struct OtherInstance
{
    OtherInstance() : editor (dynamic_cast<QelComponent*> (core->createEditorIfNeeded())) {}

    std::unique_ptr<QelCore> core = std::make_unique<QelCore>();
    std::unique_ptr<QelComponent> editor; // closed before its processor goes
};

bool isEditorsLookAndFeel (const QelComponent& editor)
{
    return &juce::LookAndFeel::getDefaultLookAndFeel() == &editor.getEditorLookAndFeel();
}

bool anEditorsLookAndFeelIsTheDefault()
{
    return dynamic_cast<QelLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}

/** What a host window on the screen is told when the default look-and-feel
    changes, then the whole window painted. */
juce::Image repaintAsOnScreen (QelComponent& editor)
{
    editor.sendLookAndFeelChange();
    return paintComponent (editor);
}

juce::String familyAndStyle (const juce::Typeface::Ptr& face)
{
    return face->getName() + " " + face->getStyle();
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

} // namespace

TEST_F (EditorLifecycle, OpensAndClosesManyTimes)
{
    for (int i = 0; i < openings; ++i)
    {
        openUseAndClose();
        ASSERT_EQ (nullptr, core->getActiveEditor()) << i;
    }
}

TEST_F (EditorLifecycle, OpensAndClosesWhileAnotherThreadRendersAndAutomates)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    core->setRateAndBufferSizeDetails (sampleRate, blockSize);
    core->prepareToPlay (sampleRate, blockSize);

    // Parameters whose controls and value labels follow every change, and
    // ones that change the rate texts the editor reads.
    const juce::String automated[] = { ParameterIds::lforate, ParameterIds::arprate, ParameterIds::masterfinetune,
                                       ParameterIds::filtercutoff, ParameterIds::lfotriggermode,
                                       ParameterIds::arpsyncenabled, ParameterIds::lfowaveform, ParameterIds::panic,
                                       ParameterIds::arpenabled, ParameterIds::maxpoly };
    std::vector<juce::RangedAudioParameter*> parameters;
    for (const auto& id : automated)
        parameters.push_back (&parameter (id));

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);
        int block = 0;

        while (! stop.load())
        {
            // Automation arrives between blocks, on the audio thread.
            auto* p = parameters[(size_t) block % parameters.size()];
            p->setValueNotifyingHost (random.nextFloat());

            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 0);
            if (block % 8 == 4)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block - 4) % 24), 0);

            buffer.clear();
            core->processBlock (buffer, midi);
            ++block;
            blocks.store (block);
        } });

    for (int i = 0; i < openings; ++i)
    {
        openEditor();
        for (int j = 0; j < 5; ++j)
        {
            dispatchPendingMessages();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        closeEditor();
    }

    stop.store (true);
    audio.join();
    dispatchPendingMessages();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (nullptr, core->getActiveEditor());
}

TEST_F (EditorLifecycle, TheEditorLeftOpenKeepsItsLookWhenAnotherInstancesEditorCloses)
{
    // A rate in the LFO's label, so that the label colour shows in the paint.
    set (ParameterIds::lforate, 0.5f);

    for (const bool closeNewer : { true, false })
    {
        SCOPED_TRACE (closeNewer ? "newer closed" : "older closed");

        auto& older = openEditor();
        const auto olderAlone = paintComponent (older);

        auto other = std::make_unique<OtherInstance>();
        auto& newer = *other->editor;
        const auto newerAtOpening = paintComponent (newer);

        if (closeNewer)
            other.reset();
        else
            closeEditor();

        auto& left = closeNewer ? older : newer;
        const auto& before = closeNewer ? olderAlone : newerAtOpening;
        EXPECT_TRUE (isEditorsLookAndFeel (left));

        const auto after = repaintAsOnScreen (left);
        EXPECT_EQ (0, differingPixels (before, after));

        auto& label = (closeNewer ? panel() : newer.getPanel()).lfoRateLabel;
        EXPECT_TRUE (label.getText() != "-");
        EXPECT_EQ (juce::Colour (0x99a0a0a0), label.findColour (juce::Label::textColourId));

        auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_EQ (juce::Colour (0xff989898), lookAndFeel.findColour (juce::PopupMenu::backgroundColourId));
        EXPECT_EQ (juce::Colour (0xff121212), lookAndFeel.findColour (juce::PopupMenu::textColourId));
        EXPECT_EQ (juce::Colour (0x7f000000), lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId));

        // A font asked for now gets the embedded face, from the typeface
        // cache or afresh from the look-and-feel in effect.
        const juce::Font heavy ("arialbolt", 20.0f, juce::Font::bold);
        EXPECT_EQ (str ("Roboto Black"), familyAndStyle (heavy.getTypefacePtr()));
        EXPECT_EQ (str ("Roboto Black"), familyAndStyle (lookAndFeel.getTypefaceForFont (heavy)));

        other.reset();
        closeEditor();
        EXPECT_FALSE (anEditorsLookAndFeelIsTheDefault());
    }
}

TEST_F (EditorLifecycle, TheLatestEditorStillOpenHoldsTheDefaultLookAndFeel)
{
    auto& first = openEditor();
    OtherInstance second, third;
    EXPECT_TRUE (isEditorsLookAndFeel (*third.editor));

    // Closing one that does not hold it changes nothing.
    second.editor.reset();
    EXPECT_TRUE (isEditorsLookAndFeel (*third.editor));

    OtherInstance fourth;
    fourth.editor.reset();
    EXPECT_TRUE (isEditorsLookAndFeel (*third.editor));

    third.editor.reset();
    EXPECT_TRUE (isEditorsLookAndFeel (first));

    // With every window closed no editor's look-and-feel is left as the
    // default: nothing points at one that has gone.
    closeEditor();
    EXPECT_FALSE (anEditorsLookAndFeelIsTheDefault());
}
