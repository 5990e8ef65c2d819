// Opening and closing the editor many times in one process, also while
// another thread renders audio and changes parameters as a host's automation
// does. Run under AddressSanitizer, valgrind or ThreadSanitizer, these find
// leaks, use after free and races between the editor and the audio thread.

#include "PanelFixture.h"
#include "support/MessageLoop.h"

#include <atomic>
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
