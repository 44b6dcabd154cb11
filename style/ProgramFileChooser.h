#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The program's file dialog: the framework's file browser in the look and feel of the window that opens it (not
    the framework's default one), its button named for what it does ("Open", "Save"), and, when a save would
    replace something, a question that names what is there (a project is a folder: "A project called ... already
    exists"), asked about the path that will be written, extension and all. Escape cancels it, also while the
    file box has the keyboard. Deleting the chooser closes its dialog without an answer. Message thread only. */
class ProgramFileChooser
{
public:
    struct Request
    {
        juce::String title;
        juce::File startAt;                 ///< a folder, or a file whose folder opens with its name proposed
        juce::String wildcards;             ///< e.g. "*.wav;*.flac"
        bool save = false;                  ///< a save dialog (else an open one)
        bool files = true, folders = false; ///< what can be chosen
        juce::String itemWord = "file";     ///< what the replace question calls an existing item ("project")
        juce::Component* owner = nullptr;   ///< gives the look and feel; the dialog opens centred over its window
        /** A save: the path the program writes for a chosen one, when it changes it (a project adds ".clz"); the
            question before replacing asks about that path. None: the chosen path itself. */
        std::function<juce::File (const juce::File&)> writtenPath;
        /** An open: whether a name that does not exist can still be opened (a project that a stopped save left
            set aside, which opening puts back); the dialog then takes it. None: only what exists. */
        std::function<bool (const juce::File&)> opensMissing;
        /** A save: whether the program refuses to write over what is at the written path (a file where a project
            goes); nothing is asked about such a path, the dialog hands it on for the save to say why. None: every
            existing path is asked about. */
        std::function<bool (const juce::File&)> refusesToReplace;
    };

    /** Opens the dialog; done is called once with the file chosen, or with juce::File() when it is cancelled. */
    static std::unique_ptr<ProgramFileChooser> launch (const Request& request,
                                                       std::function<void (const juce::File&)> done);

    ~ProgramFileChooser();

    /** The dialog while it is open (for tests), else null. */
    juce::FileChooserDialogBox* getDialog() const noexcept;
    /** The question before a save replaces something, while it is open (for tests), else null. */
    juce::AlertWindow* getReplaceQuestion() const noexcept { return replaceQuestion.getComponent(); }

    /** "A project called "Mix.clz" already exists in /home/ann/Projects. Replacing it writes over it." */
    static juce::String replaceQuestionText (const juce::String& itemWord, const juce::File& existing);

private:
    struct Dialog;
    ProgramFileChooser (const Request&, std::function<void (const juce::File&)>);
    void showDialog();
    void dialogFinished (int result);
    void askBeforeReplacing (const juce::File& chosen, const juce::File& written);
    void finish (const juce::File& file);

    Request request;
    std::function<void (const juce::File&)> done;
    std::unique_ptr<Dialog> dialog;
    juce::Component::SafePointer<juce::AlertWindow> replaceQuestion;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
