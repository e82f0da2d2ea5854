// What every screen shares in its look: the fixed colour roles and the centre line of the screen.
#pragma once

// Colour roles, as colour indices of the display's palette.
constexpr int kDataColour = 10;     // light green: prompts and data
constexpr int kWarningColour = 12;  // light red: the frame, warnings, the bottom lines asking for Enter
constexpr int kInputColour = 14;    // yellow: typed input (and the frame's subtitle)
// The text colour after a screen's last field: black, so that nothing typed later shows.
constexpr int kNoInputColour = 0;

constexpr int kCentreXPx = 320;
