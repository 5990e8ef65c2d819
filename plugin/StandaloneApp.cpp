// The Standalone application: the instrument in a window of its own, playing
// through the machine's audio and MIDI devices.
//
// It replaces JUCE's stock standalone window for two reasons. The editor
// installs its look-and-feel as the desktop default, and that look-and-feel
// draws document windows without title-bar buttons; this window therefore
// uses the system's own title bar (move, minimise, close) and keeps JUCE's
// "Options" menu (audio and MIDI settings, saving and loading a state) on a
// strip of its own above the panel. And a synthesizer needs no audio input:
// the Standalone opens its audio device with outputs only, so there is no
// input to mute and no feedback warning, while the plug-in itself still
// declares its stereo input to hosts.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "processor/SettingsFile.h"

namespace harlune
{

namespace
{
    /** The strip above the panel with the "Options" button; it keeps JUCE's
        own look, whatever the editor installs as the desktop default. */
    class OptionsStrip : public juce::Component
    {
    public:
        static constexpr int height = 28;

        explicit OptionsStrip (std::function<void()> showMenu)
        {
            setLookAndFeel (&look);
            optionsButton.setTriggeredOnMouseDown (true);
            optionsButton.onClick = std::move (showMenu);
            addAndMakeVisible (optionsButton);
        }

        ~OptionsStrip() override { setLookAndFeel (nullptr); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff121214)); }
        void resized() override { optionsButton.setBounds (6, 4, 70, height - 8); }

        juce::TextButton optionsButton { "Options" };

    private:
        juce::LookAndFeel_V4 look;
    };

    /** The window's content: the options strip and the instrument's editor
        below it, sized to follow the editor as the user zooms it. */
    class StandaloneContent : public juce::Component,
                              private juce::ComponentListener
    {
    public:
        StandaloneContent (juce::StandalonePluginHolder& h, std::function<void()> showMenu)
            : holder (h),
              strip (std::move (showMenu))
        {
            addAndMakeVisible (strip);
            createEditor();
        }

        ~StandaloneContent() override { deleteEditor(); }

        void createEditor()
        {
            auto* processor = holder.processor.get();
            editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded()
                                                 : new juce::GenericAudioProcessorEditor (*processor));
            editor->addComponentListener (this);
            addAndMakeVisible (*editor);
            fitEditor();
        }

        void deleteEditor()
        {
            if (editor == nullptr)
                return;

            editor->removeComponentListener (this);
            holder.processor->editorBeingDeleted (editor.get());
            editor = nullptr;
        }

        void resized() override
        {
            strip.setBounds (0, 0, getWidth(), OptionsStrip::height);
            if (editor != nullptr)
                editor->setTopLeftPosition (0, OptionsStrip::height);
        }

        OptionsStrip& getStrip() noexcept { return strip; }

    private:
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
                fitEditor();
        }

        void fitEditor()
        {
            setSize (editor->getWidth(), OptionsStrip::height + editor->getHeight());
        }

        juce::StandalonePluginHolder& holder;
        OptionsStrip strip;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    class StandaloneWindow : public juce::DocumentWindow
    {
    public:
        StandaloneWindow (const juce::String& title, juce::PropertySet* settings)
            : DocumentWindow (title, juce::Colour (0xff1c1c1e), minimiseButton | closeButton, false),
              // Outputs only: two channels out, none in.
              holder (settings, false, {}, nullptr, { juce::StandalonePluginHolder::PluginInOuts { 0, 2 } })
        {
            setUsingNativeTitleBar (true);
            setResizable (false, false);

            content = new StandaloneContent (holder, [this]
                                             { showOptionsMenu(); });
            setContentOwned (content, true);
            placeOnScreen();

            // The native window is made once its size and place are known: a
            // window manager may hold on to the size a window was mapped with.
            addToDesktop();
        }

        ~StandaloneWindow() override
        {
            if (auto* settings = holder.settings.get())
            {
                settings->setValue ("windowX", getX());
                settings->setValue ("windowY", getY());
            }

            holder.stopPlaying();
            clearContentComponent();
        }

        void closeButtonPressed() override
        {
            holder.savePluginState();
            juce::JUCEApplicationBase::quit();
        }

        juce::StandalonePluginHolder& getHolder() noexcept { return holder; }

    private:
        void placeOnScreen()
        {
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            auto bounds = getBounds().withCentre (displays.getPrimaryDisplay()->userArea.getCentre());

            if (auto* settings = holder.settings.get())
            {
                constexpr int unset = -100;
                const int x = settings->getIntValue ("windowX", unset);
                const int y = settings->getIntValue ("windowY", unset);

                if (x != unset && y != unset)
                {
                    const auto area = displays.getDisplayForRect (bounds.withPosition (x, y))->userArea;
                    bounds.setPosition (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - bounds.getWidth()), x),
                                        juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - bounds.getHeight()), y));
                }
            }

            setBounds (bounds);
        }

        void showOptionsMenu()
        {
            juce::PopupMenu menu;
            menu.setLookAndFeel (&content->getStrip().getLookAndFeel());
            menu.addItem ("Audio/MIDI Settings...", [this]
                          { holder.showAudioSettingsDialog(); });
            menu.addSeparator();
            menu.addItem ("Save current state...", [this]
                          { holder.askUserToSaveState(); });
            menu.addItem ("Load a saved state...", [this]
                          { holder.askUserToLoadState(); });
            menu.addSeparator();
            menu.addItem ("Reset to default state", [this]
                          { resetToDefaultState(); });
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (content->getStrip().optionsButton));
        }

        void resetToDefaultState()
        {
            holder.stopPlaying();
            content->deleteEditor();
            holder.deletePlugin();

            if (auto* settings = holder.settings.get())
                settings->removeValue ("filterState");

            holder.createPlugin();
            content->createEditor();
            holder.startPlaying();
        }

        juce::StandalonePluginHolder holder;
        StandaloneContent* content = nullptr; // owned by the window
    };

    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        StandaloneApp()
        {
            // Where JUCE's stock standalone keeps its audio set-up, window
            // position and last state, read through the same guards as the
            // plug-in's own settings file: it is read before the window
            // opens, so a damaged one must not stop the application.
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
            options.folderName = "~/.config";
#endif
            settings = std::make_unique<SettingsFile> (options.getDefaultFile(), options.ignoreCaseOfKeyNames);
        }

        const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            window = std::make_unique<StandaloneWindow> (getApplicationName(), settings.get());
            window->setVisible (true);
        }

        void shutdown() override
        {
            window = nullptr;
            settings->saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->getHolder().savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
                juce::Timer::callAfterDelay (100, []
                                             {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit(); });
            else
                quit();
        }

    private:
        std::unique_ptr<SettingsFile> settings;
        std::unique_ptr<StandaloneWindow> window;
    };
} // namespace

} // namespace harlune

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new harlune::StandaloneApp(); }
