#pragma once

/** Program-wide flags that the Audio Lab window writes and the look and feel may read when it draws window title
    bars, their close buttons and popup menus: while one of the two view flags is set those are drawn in the
    Audio Lab's dark style, with the warm accent 0xFFFFB840 when a result is ready and 0xFF4A9EFF otherwise.
    All three are false at start and cleared when the Audio Lab closes. Message thread only. */
inline bool audioLabHoloView = false;    // the Audio Lab shows its Holo-PSR view
inline bool audioLabSpectroView = false; // the Audio Lab shows its Spectro view
inline bool audioLabResultReady = false; // room tone has been made for the Audio Lab's file
