#pragma once

/** The Audio Lab's export mode for the whole program: 1 both files, 2 clean only, 3 room tone only. Written by
    the editor (from the settings file) and the settings dialog, read by every Audio Lab export. Message thread
    only. */
inline int audioLabExportMode = 1;
