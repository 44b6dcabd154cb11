// Long work in the Audio Doctor workspace: the Cancel button, the progress row and the controls held
// still while an export reads the workspace.

#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "style/ColourContrast.h"

#include <cmath>
#include <utility>

namespace veldranix::audio_doctor
{

void AudioDoctorContent::cancelWork()
{
    if (task.isRunning())
    {
        task.cancel();
        setStatusText ("Cancelling: " + task.getDescription() + " ...");
    }
    else if (renderer.isBusy())
    {
        renderer.cancelRender();
        setStatusText ("Cancelling the render of Plugin " + pluginSlotLetter (renderer.getRenderingSlot()) + " ...");
    }
    else if (figureDrawing.isDrawing())
    {
        figureDrawing.cancel();
        repaint (getFigureRepaintArea());
    }
}

bool AudioDoctorContent::refuseWhileExporting()
{
    // Each change of the workspace asks first: a figure being drawn from the sources stops before they change.
    if (! exporting)
    {
        figureDrawing.stopReading();
        return false;
    }
    setStatusText (stillWritingText());
    return true;
}

juce::String AudioDoctorContent::stillWritingText() const
{
    return juce::String (savingProject ? "The project save" : "The export")
           + " is still writing: wait until it has finished, or cancel it.";
}

bool AudioDoctorContent::finishWritingBeforeQuit (std::function<void (bool written)> whenFinished)
{
    if (! exporting || ! task.isRunning())
        return false;

    afterWriting = std::move (whenFinished);
    setStatusText ("Finishing the " + juce::String (savingProject ? "save" : "export") + " of " + writingName
                   + " before quitting.");
    return true;
}

void AudioDoctorContent::showDrawingStatus()
{
    // While a figure alone is being drawn the status row says so (beside its progress); the text it showed before
    // comes back afterwards unless another has taken its place meanwhile.
    if (isDrawingFigure() && ! isWorking())
    {
        const auto text = "Drawing the figure " + figureDisplayTitle (state.getViewToken()) + " ...";
        if (statusLabel.getText() == text)
            return;
        if (drawingStatus.isEmpty() || statusLabel.getText() != drawingStatus)
            statusBeforeDrawing = statusLabel.getText();
        drawingStatus = text;
        setStatusText (text);
    }
    else if (drawingStatus.isNotEmpty())
    {
        if (statusLabel.getText() == drawingStatus)
            setStatusText (statusBeforeDrawing);
        drawingStatus.clear();
        statusBeforeDrawing.clear();
    }
}

void AudioDoctorContent::pollWork()
{
    showDrawingStatus();

    const bool working = isWorking() || isDrawingFigure();
    const auto progress = task.isRunning()    ? task.getProgress()
                          : renderer.isBusy() ? renderer.getProgress()
                                              : figureDrawing.getProgress();
    if (working && std::abs ((double) progress - shownProgress) >= 0.001)
    {
        shownProgress = (double) progress;
        // the figure area says how far its drawing has come, in whole percent
        if (isDrawingFigure() && ! isWorking() && juce::roundToInt (100.0 * shownProgress) != shownFigurePercent)
        {
            shownFigurePercent = juce::roundToInt (100.0 * shownProgress);
            repaint (getFigureRepaintArea());
        }
    }
}

void AudioDoctorContent::workStateChanged()
{
    // Work that failed without its own finish (out of memory on the worker) still lets go of the workspace.
    if (exporting && ! task.isRunning())
    {
        exporting = savingProject = false;
        lastWriteComplete = false;
        renderer.releaseHeldCompletions();
    }

    if (! exporting && afterWriting != nullptr)
    {
        // After the finish has said how the writing ended, and outside it.
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this),
             then = std::exchange (afterWriting, nullptr), written = lastWriteComplete]
            {
            if (safeThis != nullptr)
                then (written);
        });
    }

    // the drawing of a figure shows its progress in the same row (and leaves the controls as they are)
    const bool working = isWorking() || isDrawingFigure();
    if (! working)
    {
        workPollTimer.stopTimer();
        shownProgress = 0.0;
    }
    else if (! workPollTimer.isTimerRunning())
    {
        workPollTimer.startTimer (50);
    }

    workProgress.setVisible (working);
    cancelWorkButton.setVisible (working);
    pluginsLabel.setVisible (! working);
    layoutWorkControls();

    // An export reads the workspace where it is: nothing may change it until the export has ended, and every
    // control looks it, dimmed as the buttons are (which updateButtonStates dims by its own rules), its text still
    // readable. The window can still be moved.
    const auto& palette = themePalette();
    const auto dimmed = [&palette] (juce::Colour text)
    { return veldranix::lowestReadableAlpha (text, palette.windowBody, 3.2f, 0.42f); };
    for (auto* child : getChildren())
        if (child != &workProgress && child != &cancelWorkButton && child != &statusLabel && child != &pluginsLabel
            && child != &dragHandle)
        {
            child->setEnabled (! exporting);
            auto text = palette.comboText;
            if (auto* tile = dynamic_cast<PluginInsertSlotComponent*> (child))
                text = tile->isLoaded() ? palette.tileNameText : palette.tileEmptyText;
            child->setAlpha (exporting ? dimmed (text) : 1.0f);
        }

    // The buttons follow (a save or an export dims them as a render does), and the view's controls once it ends.
    updateButtonStates();
    if (! exporting)
        refreshControls();
    showDrawingStatus();
}

void AudioDoctorContent::layoutWorkControls()
{
    auto row = layout.pluginsLabel;
    cancelWorkButton.setBounds (row.removeFromRight (juce::jmin (84, row.getWidth() / 3)).reduced (4, 3));
    workProgress.setBounds (row.reduced (8, 5));
}

} // namespace veldranix::audio_doctor
