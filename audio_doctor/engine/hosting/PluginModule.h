#pragma once

// The one door of the windowless libraries to the framework's plug-in hosting module. The module
// declares the plug-in editors and so brings the GUI modules with it; the engine, the export, the
// jobs and the workspace state host, probe and describe plug-ins through it and never open an
// editor. The arrow test lets no other header of those libraries include the module.
#include <juce_audio_processors/juce_audio_processors.h>
