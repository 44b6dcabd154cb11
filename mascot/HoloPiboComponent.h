#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "mascot/FileLoudnessResult.h"
#include "mascot/HoloPiboState.h"

#include <memory>

class VELDRANIXAudioProcessor;

/** The animated mascot of the desktop window: Tobik (skin 0, two embedded pictures plus drawn parts) or Pibo
    (skin 1, drawn). It reacts to the input level, the recorder and the pointer, opens the editor's intro and skill
    ring through its callbacks, and measures the loudness of an audio file dropped on it or chosen through its
    prompt panel, showing the result on a card under the figure.

    The rules live in HoloPiboState; this component feeds it the pointer, the drops, the timer and the processor's
    values, owns the analysis thread and the file chooser, and paints. Message thread only. */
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
    std::function<void (const juce::URL&)> onFileChosen;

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
    /** The chooser's completion handler. */
    void onAnalysisFileChosen (const juce::FileChooser& chooser);

    /** The "Select Audio File" chooser, offering the formats this platform reads. */
    static std::unique_ptr<juce::FileChooser> chooseMascotAudioFile();

    /** The snapshot of the world that one timer tick reads. */
    TickInput makeTickInput() const;

    /** True while an analysis thread exists (running or finished but not yet replaced). */
    bool hasAnalysisThread() const noexcept { return analysisThread != nullptr; }

    /** The value text of one card cell: "–∞ <unit>" at -99 or below, else one decimal and the unit. */
    static juce::String formatCardValue (float value, const juce::String& unit);

    /** The note the card shows under its values, or an empty text: the file could not be read, or only its
        first ten minutes were measured. chinese picks the language. */
    static juce::String cardNote (const FileLoudnessResult& r, bool chinese);

    /** True when the card draws the fifth cell (centre channel). */
    static bool cardShowsCentre (const FileLoudnessResult& r) noexcept;

    /** The text of the channel badge ("6ch"), empty for two channels or fewer. */
    static juce::String channelBadgeText (const FileLoudnessResult& r);

    /** Card labels in Chinese (the default) or English. */
    bool cardLabelsInChinese = true;

    //==============================================================================
    void drawHead (juce::Graphics&, float cx, float cy, float s, float m);
    void drawPiboEars (juce::Graphics&, float cx, float cy, float s, float m);
    void drawFacePlate (juce::Graphics&, float cx, float cy, float s, float m);
    void drawRecordingFigure (juce::Graphics&, float cx, float cy, float s, float m);
    void drawFaceFeatures (juce::Graphics&, float cx, float cy, float u, float k);
    void drawTobikRewindScreen (juce::Graphics&, float cx, float eyeLineY, float u, float k);
    void drawPiboRewindScreen (juce::Graphics&, float cx, float eyeLineY, float u, float k);
    void drawVideoScreen (juce::Graphics&, float cx, float eyeLineY, float u, float k);
    void drawPanelFace (juce::Graphics&, float cx, float cy, float u, float k);
    void drawVial (juce::Graphics&, float cx, float cy, float u);
    void drawResultCard (juce::Graphics&, juce::Rectangle<float> cardArea, float pointerX);
    void drawNoseBurst (juce::Graphics&);

    /** Paints with the recorder state given instead of read from the processor (for pictures and tests). */
    bool paintAsRecording = false;

protected:
    void stopRunningAnalysis (int timeoutMs) override;
    void launchAnalysisThread (const juce::File& file) override;
    void launchFileChooser() override;
    juce::Point<int> currentComponentPosition() const override;
    juce::Point<int> currentWindowPosition() const override;
    void placeComponent (juce::Point<int> position) override;
    void placeWindow (juce::Point<int> position) override;

private:
    friend class AnalysisThread;

    enum class ScreenKind { tobikRewind, piboRewind, video };
    void drawScreen (juce::Graphics&, ScreenKind kind, float cx, float y0, float u, float k);
    bool isRecordingNow() const;
    static Pointer toPointer (const juce::MouseEvent& e);

    VELDRANIXAudioProcessor& processor;
    std::unique_ptr<AnalysisThread> analysisThread;
    int analysisGeneration = 0;
    std::unique_ptr<juce::FileChooser> fileChooser;

    static unsigned int heldTickCounter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoloPiboComponent)
};
