/*
 * Shows a one-button warning and returns at once. The null callback means that nothing is told
 * when the user closes it, so callers cannot wait for an answer.
 */
#include "app/ProgramAlerts.h"

namespace veldranix
{

void showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK"),
                                  nullptr);
}

} // namespace veldranix
