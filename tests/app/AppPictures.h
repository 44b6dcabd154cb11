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

/** A picture of a transparent window as it shows on a desk-like backdrop. */
inline juce::Image onDeskBackdrop (const juce::Image& snapshot)
{
    juce::Image picture (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    juce::Graphics g (picture);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A4A5E), 0.0f, 0.0f, juce::Colour (0xFF9AA7B4), 0.0f,
                                             (float) snapshot.getHeight(), false));
    g.fillAll();
    g.drawImageAt (snapshot, 0, 0);
    return picture;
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
inline void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace apptest
