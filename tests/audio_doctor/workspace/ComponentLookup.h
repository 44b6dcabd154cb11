#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace veldranix::audio_doctor::test
{

/** The direct child of the parent with that component id and type; a test failure (and an exception
    that ends the test) when there is none. */
template <typename Type>
Type& findChild (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
        if (child->getComponentID() == id)
            if (auto* typed = dynamic_cast<Type*> (child))
                return *typed;
    ADD_FAILURE() << "no control " << id;
    throw std::runtime_error ("missing control");
}

} // namespace veldranix::audio_doctor::test
