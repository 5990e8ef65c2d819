#pragma once

// What the preset menu's commands ask of the desktop: a file or folder from
// the user, a warning when a preset could not be written, and the preset
// folder shown in the system's file browser. The commands go through this
// one interface so that tests can answer in the user's place.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace harlune
{

struct FileRequest
{
    enum class Kind
    {
        openFile,  // an existing file
        saveFile,  // a file to write, with a warning before replacing one
        openFolder // an existing folder
    };

    Kind kind = Kind::openFile;
    juce::String title;
    juce::File start;    // the folder or file the dialog opens at
    juce::String filter; // a wildcard such as "*.hrlprog"; empty for all
};

class PresetDialogs
{
public:
    virtual ~PresetDialogs() = default;

    /** Asks the user for a file or folder and returns at once. onChosen is
        called later, on the message thread, only when the user confirms a
        choice; a cancelled dialog calls nothing. Destroying this object
        closes a dialog that is still open. */
    virtual void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) = 0;

    /** Tells the user, without waiting for an answer, that a preset file
        could not be written. */
    virtual void reportSaveFailure (const juce::File& file) = 0;

    /** Opens an existing folder in the system's file browser. */
    virtual void showFolder (const juce::File& folder) = 0;
};

/** The system's own dialogs, alert window and file browser. */
std::unique_ptr<PresetDialogs> createSystemPresetDialogs();

/** The full path of an executable file called name in one of PATH's folders,
    or in the system's default path (/bin:/usr/bin) when PATH is unset; empty
    when there is none. Only absolute folders count: a relative one would be
    looked up in whatever folder the host was started from. The system's file
    browser is started through the one found for "xdg-open". */
std::string findExecutable (const char* name);

} // namespace harlune
