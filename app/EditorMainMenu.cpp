#include "app/EditorMainMenu.h"

std::vector<EditorMainMenu::InputDevice> EditorMainMenu::inputDevices (juce::AudioDeviceManager& manager)
{
    std::vector<InputDevice> devices;
    for (auto* type : manager.getAvailableDeviceTypes()) // scans the types the first time
    {
        if (type == nullptr)
            continue;
        type->scanForDevices();
        for (const auto& name : type->getDeviceNames (true))
            devices.push_back ({ type->getTypeName(), name });
    }
    return devices;
}

juce::PopupMenu EditorMainMenu::build (juce::AudioDeviceManager* manager,
                                       const AudioInputStatus::OpenFailure& lastFailure, bool deviceOpening)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Audio Input");

    if (manager != nullptr)
    {
        // Why there is no input (or not the chosen one), first: the meters show nothing else. Long texts (the device's error) take
        // several lines rather than a menu as wide as the screen.
        const auto problem = AudioInputStatus::describe (*manager, lastFailure);
        const auto fits = [] (const juce::String& line) { return line.length() <= problemLineChars; };
        for (const auto& line : AudioInputStatus::wrap (problem.headline, fits))
            menu.addItem (inputProblemId, line, false, false);
        for (const auto& line : AudioInputStatus::wrap (problem.detail, fits))
            menu.addItem (inputProblemDetailId, line, false, false);

        // The input in use: its type and name in the current set-up (the open device's own name is its output's).
        const auto currentInput = AudioInputStatus::inputInUse (*manager);
        const auto currentType = manager->getCurrentAudioDeviceType();

        int id = 1;
        for (const auto& device : inputDevices (*manager))
            menu.addItem (id++, device.deviceName, true,
                          currentInput.isNotEmpty() && device.typeName == currentType
                              && device.deviceName == currentInput);
    }
    else
    {
        menu.addItem (1, deviceOpening ? "The audio device is opening" : "(No audio device)", false, false);
    }

    menu.addSeparator();
    menu.addItem (moreSettingsId, "More Settings...");
    menu.addSeparator();
    menu.addItem (quitId, "Quit VELDRANIX");
    return menu;
}

juce::String EditorMainMenu::selectInput (juce::AudioDeviceManager& manager, int itemId)
{
    const auto devices = inputDevices (manager);
    if (itemId < 1 || itemId > (int) devices.size())
        return {};

    const auto& chosen = devices[(size_t) itemId - 1];
    const auto previousType = manager.getCurrentAudioDeviceType();
    const auto previousSetup = manager.getAudioDeviceSetup();
    const bool hadDevice = manager.getCurrentAudioDevice() != nullptr;

    if (chosen.typeName != previousType)
        manager.setCurrentAudioDeviceType (chosen.typeName, true);

    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = chosen.deviceName;
    if (setup.inputChannels.isZero())
        setup.useDefaultInputChannels = true;

    auto error = manager.setAudioDeviceSetup (setup, true);
    if (error.isEmpty() && manager.getCurrentAudioDevice() != nullptr)
    {
        if (AudioInputStatus::inputInUse (manager).isNotEmpty())
            return {};
        // The device opened, but not its input (the system's device opens its output alone when its input cannot
        // open, such as one another program holds): nothing would reach the meters.
        error = "The audio input \"" + chosen.deviceName
                + "\" opened without any input channel (another program may be using it, or it records nothing).";
    }

    if (error.isEmpty())
        error = "The audio device \"" + chosen.deviceName + "\" could not be opened.";

    // Back to what was playing before, so the meters keep their input.
    if (manager.getCurrentAudioDeviceType() != previousType)
        manager.setCurrentAudioDeviceType (previousType, true);
    if (hadDevice)
        manager.setAudioDeviceSetup (previousSetup, true);
    return error;
}
