// The start-up logo: the picture the initialisation file names (IntroPixmap)
// in a topmost bordered window centred on the frame's monitor, shown at
// start-up until the first pump that waits for input destroys it.
//
// One thread.
#pragma once

// Shows the logo when a picture is named and can be loaded; 1 when shown,
// else 0.
int mw_logo_show();
