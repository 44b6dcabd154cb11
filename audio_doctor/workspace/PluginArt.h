#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** The pictures of the plug-in chooser and the load dialog, drawn in code and kept in the
    framework's image cache after the first use. */
namespace PluginArt
{
    /** The chooser header's badge: a plug-in module with a jack and a signal trace (square, opaque
        only inside its rounded shape). */
    juce::Image badge();

    /** The chooser panel's watermark: the Audio Doctor emblem, a stethoscope ring around a pulse
        trace (square, transparent around the drawing). */
    juce::Image watermark();

    /** The load dialog's backdrop: a dark studio rack with glowing plug-in modules and a signal
        passing through them (1320 by 1046, opaque). */
    juce::Image loadBackdrop();
} // namespace PluginArt

} // namespace veldranix::audio_doctor
