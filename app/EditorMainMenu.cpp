#include "app/EditorMainMenu.h"

std::vector<EditorMainMenu::InputDevice> EditorMainMenu::inputDevices (juce::AudioDeviceManager& manager)
{
    std::vector<InputDevice> devices;
    for (auto* type : manager.getAvailableDeviceTypes())   // scans the types the first time
    {
        if (type == nullptr)
            continue;
        type->scanForDevices();
        for (const auto& name : type->getDeviceNames (true))
            devices.push_back ({ type->getTypeName(), name });
    }
    return devices;
}

juce::PopupMenu EditorMainMenu::build (juce::AudioDeviceManager* manager)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Audio Input");

    if (manager != nullptr)
    {
        juce::String current;
        if (auto* device = manager->getCurrentAudioDevice())
            current = device->getName();

        int id = 1;
        for (const auto& device : inputDevices (*manager))
            menu.addItem (id++, device.deviceName, true, device.deviceName == current);
    }
    else
    {
        menu.addItem (1, "(No audio device)", false, false);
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
        return {};

    if (error.isEmpty())
        error = "The audio device \"" + chosen.deviceName + "\" could not be opened.";

    // Back to what was playing before, so the meters keep their input.
    if (manager.getCurrentAudioDeviceType() != previousType)
        manager.setCurrentAudioDeviceType (previousType, true);
    if (hadDevice)
        manager.setAudioDeviceSetup (previousSetup, true);
    return error;
}
