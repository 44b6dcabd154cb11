#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace apptest
{
/** build/test-output/<area>/, made when missing. */
inline juce::File pictureFolder (const juce::String& area)
{
    auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile (area);
    folder.createDirectory();
    return folder;
}

/** Writes an image as <area>/<name>.png; false when it could not be written. */
inline bool savePicture (const juce::Image& image, const juce::String& area, const juce::String& name)
{
    auto file = pictureFolder (area).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Pixels of an image that differ from a colour. */
inline int pixelsDifferentFrom (const juce::Image& image, juce::Colour background)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
                ++n;
    return n;
}

/** Runs the message loop for a while, so that windows map and paint. */
inline void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace apptest
