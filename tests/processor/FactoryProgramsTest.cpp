// Every factory program, loaded from the unpacked preset folder the way a
// user loads it and played as a held chord: it must sound, stay finite and
// not clip hard, arpeggio programs must arpeggiate, and no two programs may
// be the same sound under different names.

#include "processor/PresetFolder.h"
#include "support/CoreFixture.h"

#include <iostream>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace harlune;

namespace
{
double toDecibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

struct Measured
{
    juce::String name;
    std::vector<float> storedValues; // the parameters the program stores, as loaded
    bool arpeggiates = false;
    test::ChordResult sound;
};

// Building a processor parses the whole factory bank, and the XML parser
// shares one string pool lock: the workers take turns for that part.
std::mutex constructionLock;

Measured loadAndPlay (const juce::File& file, const juce::File& folder)
{
    Measured m;
    m.name = file.getRelativePathFrom (folder);

    std::unique_lock<std::mutex> constructing (constructionLock);
    QelCore core;
    core.loadPresetFile (file);

    if (const auto xml = juce::parseXML (file))
        if (const auto* programs = xml->getChildByName ("programs"))
            if (const auto* program = programs->getChildElement (0))
                for (auto* parameter : core.getParameters())
                    if (program->hasAttribute (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID()))
                        m.storedValues.push_back (parameter->getValue());

    m.arpeggiates = core.getParameterStore().getParameterValue (ParameterIds::arpenabled) >= 0.5f;
    constructing.unlock();
    m.sound = test::playChord (core);
    return m;
}
}

TEST (FactoryPrograms, EveryProgramSoundsCleanAndIsDistinct)
{
    test::wipeUserData();
    const juce::File folder = [&]
    {
        QelCore firstStart; // unpacks the bank
        return juce::File (firstStart.getPresetFolder());
    }();

    const auto files = listPresetFiles (folder.getFullPathName());
    ASSERT_EQ (358, files.size());

    // Each program gets a processor of its own, so the programs run side by side.
    std::vector<Measured> measured ((size_t) files.size());
    std::atomic<int> next { 0 };
    std::vector<std::thread> workers;
    const auto numWorkers = (int) juce::jlimit (1u, 8u, std::thread::hardware_concurrency());
    for (int w = 0; w < numWorkers; ++w)
        workers.emplace_back ([&]
                              {
            for (int i; (i = next++) < files.size();)
                measured[(size_t) i] = loadAndPlay (files[i], folder); });
    for (auto& worker : workers)
        worker.join();

    std::map<std::vector<float>, juce::String> programsByValues;
    for (const auto& m : measured)
    {
        SCOPED_TRACE (m.name);
        ASSERT_EQ (47u, m.storedValues.size());
        const auto [existing, isNew] = programsByValues.emplace (m.storedValues, m.name);
        EXPECT_TRUE (isNew) << "same parameters as " << existing->second;

        EXPECT_TRUE (m.sound.finite);
        EXPECT_GT (toDecibels (m.sound.heldRms), -50.0);
        EXPECT_LT (toDecibels (m.sound.peak), 6.0);
        if (m.arpeggiates)
            EXPECT_GT (m.sound.midiNotesOut, 3);
        else
            EXPECT_EQ (0, m.sound.midiNotesOut);
    }

    const auto byRms = [] (const Measured& a, const Measured& b)
    { return a.sound.heldRms < b.sound.heldRms; };
    const auto byPeak = [] (const Measured& a, const Measured& b)
    { return a.sound.peak < b.sound.peak; };
    const auto quietest = std::min_element (measured.begin(), measured.end(), byRms);
    const auto loudest = std::max_element (measured.begin(), measured.end(), byRms);
    const auto lowestPeak = std::min_element (measured.begin(), measured.end(), byPeak);
    const auto highestPeak = std::max_element (measured.begin(), measured.end(), byPeak);

    std::cout << "held RMS from " << toDecibels (quietest->sound.heldRms) << " dBFS (" << quietest->name
              << ") to " << toDecibels (loudest->sound.heldRms) << " dBFS (" << loudest->name << ")\n"
              << "peak from " << toDecibels (lowestPeak->sound.peak) << " dBFS (" << lowestPeak->name
              << ") to " << toDecibels (highestPeak->sound.peak) << " dBFS (" << highestPeak->name << ")\n";

    test::wipeUserData();
}
