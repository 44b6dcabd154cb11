#pragma once

#include <juce_core/juce_core.h>

/** The folder of the faces that every text of the program is drawn with (DejaVu Sans, Serif and
    Sans Mono, from fonts-dejavu-core; CJK text takes its own face, see FontFallback.h). */
juce::File programFontFolder();

/** Makes the font engine list the program's font folder only, when it holds DejaVu Sans and no
    folder was chosen through JUCE_FONT_PATH. Without it, the engine opens every font file of the
    system's font folders to build its list before the first text is drawn (most of a small
    job's time), and a machine with more fonts may pick another default face (Verdana, Liberation
    Sans), so that the same figure is drawn differently there. Call before the first font is made;
    the choice is passed on to child processes through the same variable. */
void useProgramFontFolder();

/** The program folder's sans-serif face file (DejaVu Sans, or its bold cut) when the font engine lists that folder
    only (see useProgramFontFolder), so that it is the file the engine draws its default sans-serif font from;
    otherwise an empty file. */
juce::File programSansFontFile (bool bold);
