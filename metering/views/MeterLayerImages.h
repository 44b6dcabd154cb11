#pragma once

#include <juce_graphics/juce_graphics.h>

/** Makes the images the meter views draw their cached layers (scales, labels, card headers) into: ARGB software
    images, cleared, unless another image type has been set. The legibility tests set a type that also records the
    text drawn into each layer, so that text painted once into a cache is checked like text painted directly. */
class MeterLayerImages
{
public:
    static juce::Image make (int width, int height);

    /** The type later layers are made as; nullptr for software images. The caller keeps it alive while it is set. */
    static void setType (const juce::ImageType* type) noexcept;
};
