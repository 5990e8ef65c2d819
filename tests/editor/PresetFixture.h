#pragma once

// A processor whose preset folder is a scratch folder of the test's own,
// created empty so that no factory bank is unpacked into it, and a preset bar
// whose file dialogs answer from a script.

#include "editor/PresetBar.h"
#include "processor/ParameterIds.h"
#include "support/CoreFixture.h"

#include <deque>
#include <optional>

namespace harlune::test
{

/** Dialogs that answer in the user's place: each request takes the next
    scripted answer (no answer: cancelled) and is recorded. */
struct ScriptedDialogs : PresetDialogs
{
    struct Log
    {
        std::vector<FileRequest> requests;
        std::deque<std::optional<juce::File>> answers;
        juce::Array<juce::File> failedSaves;
        juce::Array<juce::File> shownFolders;
    };

    explicit ScriptedDialogs (Log& l) : log (l) {}

    void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) override
    {
        log.requests.push_back (request);
        std::optional<juce::File> answer;
        if (! log.answers.empty())
        {
            answer = log.answers.front();
            log.answers.pop_front();
        }
        if (answer.has_value())
            onChosen (*answer);
    }

    void reportSaveFailure (const juce::File& file) override { log.failedSaves.add (file); }
    void showFolder (const juce::File& folder) override { log.shownFolders.add (folder); }

    Log& log;
};

struct PresetFixture : ::testing::Test
{
    void SetUp() override
    {
        wipeUserData();
        home.deleteRecursively();
        ASSERT_TRUE (presets.createDirectory());
        {
            Settings settings;
            settings.getUserSettings().setValue (ParameterIds::presetDirectory,
                                                 juce::File::addTrailingSeparator (home.getFullPathName()));
            ASSERT_TRUE (settings.getUserSettings().saveIfNeeded());
        }
        core = std::make_unique<QelCore>();
        ASSERT_EQ (juce::File::addTrailingSeparator (presets.getFullPathName()), core->getPresetFolder());
    }

    void TearDown() override
    {
        bar.reset();
        core.reset();
        home.deleteRecursively();
        wipeUserData();
    }

    /** A preset file under the preset folder, holding the given volume. */
    juce::File addPreset (const juce::String& relativePath, float volume = 0.5f)
    {
        const auto file = presets.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<qel><programs><program volume='" + juce::String (volume) + "'/></programs></qel>");
        return file;
    }

    /** The preset bar as the panel sets it up, with scripted dialogs. */
    PresetComponent& makeBar()
    {
        bar = std::make_unique<PresetComponent>();
        bar->initialise (*core, editorWindow);
        bar->setBounds (248, 10, 300, 22);
        bar->chooser->setDialogs (std::make_unique<ScriptedDialogs> (dialogs));
        return *bar;
    }

    PresetChooser& chooser() { return *bar->chooser; }

    float value (const juce::String& id) { return core->getParameterStore().getParameterValue (id); }

    juce::File home { juce::File ("~").getChildFile ("preset home") };
    juce::File presets { home.getChildFile ("presets") };
    std::unique_ptr<QelCore> core;
    juce::Component editorWindow;
    std::unique_ptr<PresetComponent> bar;
    ScriptedDialogs::Log dialogs;
};

} // namespace harlune::test
