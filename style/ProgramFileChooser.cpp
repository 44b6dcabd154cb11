#include "style/ProgramFileChooser.h"

#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

namespace
{
/** The browser with its action named "Save" or "Open" (the framework says "Choose" when a save may pick a
    folder, which a project is). */
class NamedActionBrowser : public juce::FileBrowserComponent
{
public:
    NamedActionBrowser (int flags, const juce::File& start, const juce::FileFilter* filter)
        : juce::FileBrowserComponent (flags, start, filter, nullptr)
    {
    }

    juce::String getActionVerb() const override { return isSaveMode() ? "Save" : "Open"; }
};

template <typename Type>
Type* childOf (juce::Component& parent, const std::function<bool (Type&)>& wanted)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child); c != nullptr && wanted (*c))
            return c;
        if (auto* inner = childOf<Type> (*child, wanted))
            return inner;
    }
    return nullptr;
}

int browserFlags (const ProgramFileChooser::Request& r)
{
    return (r.save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
           | (r.files ? juce::FileBrowserComponent::canSelectFiles : 0)
           | (r.folders ? juce::FileBrowserComponent::canSelectDirectories : 0);
}
} // namespace

struct ProgramFileChooser::Dialog
{
    explicit Dialog (const Request& r)
        : filter (r.files ? r.wildcards : juce::String(), r.folders ? "*" : juce::String(), {}),
          browser (browserFlags (r), r.startAt, &filter),
          // the replace question is the chooser's own, in the program's words; the program's dialogs are cream
          box (r.title, {}, browser, false, ThemeColours::cream.colour(), nullptr)
    {
        if (r.owner != nullptr)
            box.setLookAndFeel (&r.owner->getLookAndFeel());

        // The file box is the browser's only text editor of its own (the folder box is a combo box).
        auto* fileBox = childOf<juce::TextEditor> (browser, [this] (juce::TextEditor& e)
                                                   { return e.getParentComponent() == &browser; });
        if (fileBox == nullptr)
            return;

        // The file box keeps Escape from the Cancel button's shortcut: there it cancels the dialog too.
        fileBox->onEscapeKey = [this] { box.exitModalState (0); };

        if (r.opensMissing != nullptr)
        {
            // The dialog checks a name after its own listeners (on a change, and on Return before the click it
            // posts): a name that can be opened though it does not exist keeps the action button enabled.
            const auto acceptMissing = [this, opensMissing = r.opensMissing]
            {
                const auto verb = browser.getActionVerb();
                auto* action = childOf<juce::TextButton> (box, [&verb] (juce::TextButton& b)
                                                          { return b.getButtonText() == verb; });
                if (action != nullptr && ! browser.currentFileIsValid() && opensMissing (browser.getSelectedFile (0)))
                    action->setEnabled (true);
            };
            fileBox->onTextChange = [changed = fileBox->onTextChange, acceptMissing]
            {
                if (changed != nullptr)
                    changed();
                acceptMissing();
            };
            fileBox->onReturnKey = [returned = fileBox->onReturnKey, acceptMissing]
            {
                if (returned != nullptr)
                    returned();
                acceptMissing();
            };
        }
    }

    ~Dialog()
    {
        box.exitModalState (0);
        box.setLookAndFeel (nullptr);
    }

    juce::WildcardFileFilter filter;
    NamedActionBrowser browser;
    juce::FileChooserDialogBox box;
};

ProgramFileChooser::ProgramFileChooser (const Request& r, std::function<void (const juce::File&)> callback)
    : request (r), done (std::move (callback))
{
}

ProgramFileChooser::~ProgramFileChooser()
{
    *alive = false;
    if (replaceQuestion != nullptr)
        replaceQuestion->exitModalState (0);
    dialog.reset();
}

std::unique_ptr<ProgramFileChooser> ProgramFileChooser::launch (const Request& request,
                                                                std::function<void (const juce::File&)> done)
{
    std::unique_ptr<ProgramFileChooser> chooser (new ProgramFileChooser (request, std::move (done)));
    chooser->showDialog();
    return chooser;
}

juce::FileChooserDialogBox* ProgramFileChooser::getDialog() const noexcept
{
    return dialog != nullptr && dialog->box.isCurrentlyModal (false) ? &dialog->box : nullptr;
}

void ProgramFileChooser::showDialog()
{
    if (dialog == nullptr)
        dialog = std::make_unique<Dialog> (request);

    auto* over = request.owner != nullptr ? request.owner->getTopLevelComponent() : nullptr;
    dialog->box.centreWithDefaultSize (over);
    dialog->box.enterModalState (true, juce::ModalCallbackFunction::create (
                                           [this, flag = alive] (int result)
                                           {
        if (*flag)
            dialogFinished (result);
    }));
}

void ProgramFileChooser::dialogFinished (int result)
{
    const auto file = result != 0 && dialog != nullptr ? dialog->browser.getSelectedFile (0) : juce::File();
    if (dialog != nullptr)
        dialog->box.setVisible (false); // it stays made: a question's Cancel shows it again as it was
    // What is asked about is what will be written: "P1" typed for a project writes "P1.clz".
    const auto written = file != juce::File() && request.writtenPath != nullptr ? request.writtenPath (file) : file;
    if (written != juce::File() && request.save && (written.exists() || written.isSymbolicLink())
        && ! (request.refusesToReplace != nullptr && request.refusesToReplace (written)))
    {
        askBeforeReplacing (file, written);
        return;
    }
    finish (file);
}

juce::String ProgramFileChooser::replaceQuestionText (const juce::String& itemWord, const juce::File& existing)
{
    const auto kind = existing.isDirectory() && itemWord == "file" ? juce::String ("folder") : itemWord;
    const auto article = juce::String ("aeiou").containsChar (kind[0]) ? "An " : "A ";
    return article + kind + " called " + existing.getFileName().quoted() + " already exists in "
           + existing.getParentDirectory().getFullPathName() + ". Replacing it writes over it.";
}

void ProgramFileChooser::askBeforeReplacing (const juce::File& chosen, const juce::File& written)
{
    const auto kind = written.isDirectory() && request.itemWord == "file" ? juce::String ("folder") : request.itemWord;
    auto& lookAndFeel =
        request.owner != nullptr ? request.owner->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    auto* window = lookAndFeel.createAlertWindow ("Replace the " + kind + "?",
                                                  replaceQuestionText (request.itemWord, written), "Replace", "Cancel",
                                                  {}, juce::MessageBoxIconType::WarningIcon, 2, request.owner);
    window->setLookAndFeel (&lookAndFeel); // laid out again, without the margin the look and feel gave it
    giveAlertOneWindowSize (*window);
    replaceQuestion = window;

    // Cancel goes back to the dialog as it was, for another name.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [this, chosen, flag = alive] (int replace)
                                 {
        if (! *flag)
            return;
        if (replace != 0)
            finish (chosen);
        else
            showDialog();
                             }),
                             true);
}

void ProgramFileChooser::finish (const juce::File& file)
{
    if (auto callback = std::exchange (done, nullptr))
        callback (file);
}
