#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "mascot/FileLoudnessResult.h"
#include "mascot/HoloPiboState.h"
#include "style/PaintedValues.h"

#include <memory>

class ProgramFileChooser;
class VELDRANIXAudioProcessor;

/** The animated mascot of the desktop window: Tobik (skin 0, two embedded pictures plus drawn parts) or Pibo
    (skin 1, drawn). It reacts to the input level, the recorder and the pointer, opens the editor's intro and skill
    ring through its callbacks, and measures the loudness of an audio file dropped on it or chosen through its
    prompt panel, showing the result on a card under the figure.

    The rules live in HoloPiboState; this component feeds it the pointer, the drops, the timer and the processor's
    values, owns the analysis thread and the file chooser, and paints through HoloPiboPainter. Message thread
    only. */
class HoloPiboComponent : public juce::Component,
                          public juce::Timer,
                          public juce::FileDragAndDropTarget,
                          public HoloPiboState
{
public:
    class AnalysisThread;

    explicit HoloPiboComponent (VELDRANIXAudioProcessor& processor);
    ~HoloPiboComponent() override;

    /** Given every chosen file when set; the mascot then does nothing else with it. */
    std::function<void (const juce::File&)> onFileChosen;

    juce::Image spriteImage, noseImage;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    void timerCallback() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    /** The chooser's completion handler: the file chosen, or juce::File() when the dialog was cancelled. */
    void onAnalysisFileChosen (const juce::File& file);

    /** The "Select Audio File" dialog while it is open (the program's own, offering the formats this platform
        reads), else null. */
    juce::FileChooserDialogBox* getFileDialog() const noexcept;

    /** The snapshot of the world that one timer tick reads. Its peaks are those of every block since the last
        snapshot (taken from the processor's hold), so no peak between two ticks is lost however far apart they
        come. */
    TickInput makeTickInput();

    /** True while an analysis thread exists (running or finished but not yet replaced). */
    bool hasAnalysisThread() const noexcept { return analysisThread != nullptr; }

    /** 0 to 1 of the running analysis's walk through its file, while the checked opening reports it; 0 without an
        analysis. */
    float getAnalysisProgress() const noexcept;

    /** Card labels in Chinese (the default) or English. */
    bool cardLabelsInChinese = true;

    /** Paints with the recorder state given instead of read from the processor (for pictures and tests). */
    bool paintAsRecording = false;

protected:
    void stopRunningAnalysis() override;
    void launchAnalysisThread (const juce::File& file) override;
    void launchFileChooser() override;
    juce::Point<int> currentComponentPosition() const override;
    juce::Point<int> currentWindowPosition() const override;
    void placeComponent (juce::Point<int> position) override;
    void placeWindow (juce::Point<int> position) override;

private:
    friend class AnalysisThread;

    bool isRecordingNow() const;
    static Pointer toPointer (const juce::MouseEvent& e);
    /** True when the frame after this tick may differ from the last one asked for: something drawn from the clock
        or always in motion is on show, or a value the painter reads has changed. */
    bool frameMayHaveChanged();

    VELDRANIXAudioProcessor& processor;
    std::unique_ptr<AnalysisThread> analysisThread;
    int analysisGeneration = 0;
    std::unique_ptr<ProgramFileChooser> fileChooser;

    static unsigned int heldTickCounter;
    PaintedValues paintedValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoloPiboComponent)
};
