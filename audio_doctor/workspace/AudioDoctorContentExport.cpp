// The Export button of the Audio Doctor workspace: its menu and the export bundle.

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/WorkspaceExport.h"

namespace veldranix::audio_doctor
{

juce::PopupMenu AudioDoctorContent::buildExportMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&popupLookAndFeel);
    menu.addItem (1, "Export figure + data");
    menu.addSeparator();
    menu.addItem (2, "Save Audio Doctor project...");
    menu.addItem (3, "Open Audio Doctor project...");
    return menu;
}

void AudioDoctorContent::handleExportMenuResult (int result)
{
    switch (result)
    {
        case 1:  exportFigureAndData(); break;
        case 2:  chooseProjectSaveFile(); break;
        case 3:  chooseProjectOpenFile(); break;
        default: break;
    }
}

void AudioDoctorContent::showExportMenu()
{
    showMenuUnder (buildExportMenu(), exportButton, &AudioDoctorContent::handleExportMenuResult);
}

void AudioDoctorContent::exportFigureAndData()
{
    const auto result = audio_doctor::exportFigureAndData (state, baseFolder, getWidth(), juce::Time::getCurrentTime());
    statusLabel.setText (result.status, juce::dontSendNotification);
    if (result.complete && revealFile != nullptr)
        revealFile (result.darkFigure);
}

} // namespace veldranix::audio_doctor
