#include "editor/PresetDialogs.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harlune
{

namespace
{
    /** The full path of an executable file called name in one of PATH's
        folders, or nothing. Only absolute folders count: a relative one would
        be looked up in whatever folder the host was started from. */
    std::string findOnPath (const char* name)
    {
        const char* path = std::getenv ("PATH");
        if (path == nullptr)
            return {};

        for (std::string_view rest (path);;)
        {
            const auto colon = rest.find (':');
            const auto folder = rest.substr (0, colon);

            if (! folder.empty() && folder.front() == '/')
            {
                auto candidate = std::string (folder) + "/" + name;
                struct stat info;
                if (stat (candidate.c_str(), &info) == 0 && S_ISREG (info.st_mode) && access (candidate.c_str(), X_OK) == 0)
                    return candidate;
            }

            if (colon == std::string_view::npos)
                return {};
            rest.remove_prefix (colon + 1);
        }
    }

    /** Opens the folder with the desktop's opener. Its path goes to the opener
        as an argument of its own, so no shell reads anything in it. */
    void openWithDesktop (const juce::File& folder)
    {
        const auto opener = findOnPath ("xdg-open");
        if (opener.empty() || ! folder.exists())
            return;

        // Everything the children need is made here: after fork, in a host
        // with many threads, only async-signal-safe calls are allowed.
        auto path = folder.getFullPathName().toStdString();
        char* const argv[] = { const_cast<char*> (opener.c_str()), path.data(), nullptr };

        // The opener runs in a grandchild in a session of its own. Its parent
        // ends at once, so the host waits only a moment and keeps no zombie;
        // init adopts and reaps the opener.
        const auto child = fork();
        if (child == 0)
        {
            if (fork() == 0)
            {
                setsid();
                execv (argv[0], argv);
                _exit (127);
            }
            _exit (0);
        }

        if (child > 0)
            while (waitpid (child, nullptr, 0) < 0 && errno == EINTR)
            {
            }
    }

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
            openWithDesktop (folder);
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
