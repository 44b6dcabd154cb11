#include "style/AlertSizeKeeper.h"

namespace veldranix
{

void AlertSizeKeeper::attach (juce::AlertWindow& alert) { new AlertSizeKeeper (alert); }

AlertSizeKeeper::AlertSizeKeeper (juce::AlertWindow& a) : alert (&a), widest (a.getWidth()), tallest (a.getHeight())
{
    a.addComponentListener (this);
}

void AlertSizeKeeper::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized)
        return;
    const auto smaller = component.getWidth() < widest || component.getHeight() < tallest;
    widest = juce::jmax (widest, component.getWidth());
    tallest = juce::jmax (tallest, component.getHeight());
    if (! smaller || asking || askings >= mostAskings)
        return;

    // Asked again from the message loop, once the framework has finished taking over the size it was told.
    asking = true;
    ++askings;
    juce::MessageManager::callAsync (
        [target = alert, this]
        {
        if (target == nullptr)
            return; // gone, and this with it
        asking = false;
        if (target->getWidth() < widest || target->getHeight() < tallest)
            target->setBounds (target->getBounds().withSizeKeepingCentre (widest, tallest));
    });
}

void AlertSizeKeeper::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    delete this;
}

} // namespace veldranix
