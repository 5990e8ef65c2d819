// The editor's direct writes into what the audio thread reads, made while the
// processor renders: "Delete MIDI Mapping" clears the MIDI-learn map that
// bound controllers and MIDI learn use, "Reset tuning" rewrites the tuning
// table that starting voices read, "Keep MIDI Mapping" flips the switch that
// a state restore on a third (host) thread reads, and the voice-tuning
// dialog's knobs write the entries that every voice reads each sample, while
// that restore resets them. Built with HARLUNE_SANITIZE=thread (as CI does)
// it must give no report.

#include "editor/PresetBar.h"
#include "editor/ServiceControlDialog.h"
#include "processor/QelCore.h"
#include "support/JuceGTest.h"
#include "support/TempHome.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace harlune;

TEST (EditorConcurrency, MenuCommandsAndVoiceTuningKnobsWhileTheProcessorRenders)
{
    test::wipeUserData();
    QelCore core;
    core.setRateAndBufferSizeDetails (48000.0, 256);
    core.getParameterStore().parametersById[ParameterIds::midilearn]->setValueNotifyingHost (1.0f);

    juce::Component editorWindow, panel;
    panel.setSize (796, 553);
    PresetChooser chooser (core, editorWindow);
    ServiceControlDialog dialog (panel, core);

    juce::MemoryBlock state;
    core.getStateInformation (state);

    std::atomic<bool> done { false };
    std::atomic<bool> finite { true };
    std::atomic<long> blocks { 0 }, restores { 0 };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; ! done.load(); ++block)
        {
            midi.clear();
            const int note = 48 + block % 24;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + block % 8, block % 128), 64);
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 200);
            buffer.clear();
            core.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        finite = false;
            ++blocks;
        } });

    std::thread host ([&]
                      {
        while (! done.load())
        {
            core.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        } });

    // The message thread: the menu's direct writes and the knobs, for 3
    // seconds and on until the other two threads have had more than ten
    // turns each (a loaded machine, or a sanitizer, may give them fewer in
    // that time).
    const auto start = juce::Time::getMillisecondCounter();
    const auto elapsed = [start]
    { return juce::Time::getMillisecondCounter() - start; };
    for (int round = 0; elapsed() < 3000 || ((blocks.load() <= 10 || restores.load() <= 10) && elapsed() < 60000); ++round)
    {
        chooser.menuItemChosen (PresetMenuState::deleteMidiMappingId);
        chooser.menuItemChosen (PresetMenuState::resetTuningId);
        chooser.menuItemChosen (PresetMenuState::keepMidiMappingId);

        auto& row = dialog.rows[(size_t) (round % 6)];
        const auto knobs = row.knobs();
        knobs[(size_t) (round % 5)]->setValue ((round % 11) / 10.0, juce::sendNotificationSync);
        dialog.refreshFromVoices();
    }

    done = true;
    audio.join();
    host.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (restores.load(), 10);
}
