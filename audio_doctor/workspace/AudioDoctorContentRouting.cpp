// Render routing in the Audio Doctor workspace: the bus routing dialog and the changes it makes.

#include "audio_doctor/workspace/AudioDoctorContent.h"

namespace veldranix::audio_doctor
{

void AudioDoctorContent::routeAllPluginsFrom (int drySlot)
{
    if (refuseWhileExporting())
        return;
    state.routing.routeAllFrom (drySlot);
    syncBusRoutingWindow();
}

void AudioDoctorContent::setRoutingMode (bool mix)
{
    if (refuseWhileExporting())
        return;
    state.setRoutingMode (mix);
    syncBusRoutingWindow();
}

void AudioDoctorContent::showBusRoutingWindow()
{
    busRoutingWindow.reset();

    auto component =
        std::make_unique<BusRoutingComponent> (state.displaySlots, state.routing, themePalette(), &popupLookAndFeel);
    component->onModeChanged = [this] (bool mix) { busRoutingModeChanged (mix); };
    component->onRouteChanged = [this] (PluginSlot p, int d, bool r) { busRouteChanged (p, d, r); };
    component->onDisplaySlotChanged = [this] (int i, SourceSlot s) { busDisplaySlotChanged (i, s); };

    busRoutingWindow = std::make_unique<BusRoutingWindow> (std::move (component));

    // The close button deletes the window later, outside its own callback, and only the window
    // it belongs to: a dialog opened again meanwhile stays.
    auto* window = busRoutingWindow.get();
    busRoutingWindow->onCloseRequested = [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this), window]
    {
        juce::MessageManager::callAsync (
            [safeThis, window]
            {
            if (safeThis != nullptr && safeThis->busRoutingWindow.get() == window)
                safeThis->busRoutingWindow.reset();
        });
    };
}

void AudioDoctorContent::syncBusRoutingWindow()
{
    if (busRoutingWindow != nullptr)
        busRoutingWindow->getRoutingComponent().showState (state.displaySlots, state.routing, themePalette());
}

void AudioDoctorContent::busRoutingModeChanged (bool mix)
{
    if (refuseWhileExporting())
    {
        syncBusRoutingWindow(); // the dialog shows the routing that stays
        return;
    }
    state.setRoutingMode (mix);
    setStatusText (mix ? "Bus routing mode: Mix. Multiple DRY sources are summed before rendering."
                       : "Bus routing mode: Controlled. Each WET renders one DRY source.");
    routingChanged();
}

void AudioDoctorContent::busRouteChanged (PluginSlot pluginSlot, int dryColumn, bool routed)
{
    if (refuseWhileExporting())
    {
        syncBusRoutingWindow(); // the dialog shows the routing that stays
        return;
    }
    const auto row = RenderRouting::rowOf ((int) pluginSlot);
    state.applyRouteChange (row, dryColumn, routed);
    setStatusText ("Render " + pluginSlotLetter (row) + " route -> " + state.routing.getRouteLabel (row));
    routingChanged();
}

void AudioDoctorContent::busDisplaySlotChanged (int position, SourceSlot slot)
{
    if (refuseWhileExporting())
    {
        syncBusRoutingWindow(); // the dialog shows the routing that stays
        return;
    }
    if (position < 0 || position > 2)
        return;

    state.displaySlots[(size_t) position] = slot;
    setStatusText ("Display " + juce::String (position + 1) + " -> " + sourceSlotLabel (slot));
    routingChanged();
}

void AudioDoctorContent::routingChanged()
{
    updateButtonStates();
    refreshControls();
    repaint();
}

} // namespace veldranix::audio_doctor
