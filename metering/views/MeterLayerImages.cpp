/*
 * Makes cleared ARGB images through a process-wide image type held in an atomic pointer; changing
 * the type affects later calls to make, not images already handed out.
 */
#include "metering/views/MeterLayerImages.h"

#include <atomic>

namespace
{
std::atomic<const juce::ImageType*> layerType { nullptr };
} // namespace

juce::Image MeterLayerImages::make (int width, int height)
{
    if (const auto* type = layerType.load())
        return juce::Image (juce::Image::ARGB, width, height, true, *type);

    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

void MeterLayerImages::setType (const juce::ImageType* type) noexcept { layerType.store (type); }
