#include "editor/PresetDialogs.h"

namespace harlune
{

namespace
{

    class SystemPresetDialogs final : public PresetDialogs
    {
    public:
        void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) override
        {
            using Browser = juce::FileBrowserComponent;

            int flags = 0;
            switch (request.kind)
            {
                case FileRequest::Kind::openFile: flags = Browser::openMode | Browser::canSelectFiles; break;
                case FileRequest::Kind::saveFile: flags = Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting; break;
                case FileRequest::Kind::openFolder: flags = Browser::openMode | Browser::canSelectDirectories; break;
            }

            // One dialog at a time; replacing the chooser closes an open one
            // without calling its callback.
            const auto onResult = [done = std::move (onChosen)] (const juce::FileChooser& fc)
            {
                if (const auto result = fc.getResult(); result != juce::File())
                    done (result);
            };

            chooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.filter, true);
            chooser->launchAsync (flags, onResult);
        }

        void reportSaveFailure (const juce::File& file) override
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    "The preset was not saved.",
                                                    "The file\n" + file.getFullPathName()
                                                        + "\ncould not be written. The folder may be read-only, or the disk full.\n"
                                                          "Choose another folder or free some space, then save again.");
        }

        void showFolder (const juce::File& folder) override
        {
            folder.startAsProcess();
        }

    private:
        std::unique_ptr<juce::FileChooser> chooser;
    };

} // namespace

std::unique_ptr<PresetDialogs> createSystemPresetDialogs()
{
    return std::make_unique<SystemPresetDialogs>();
}

} // namespace harlune
