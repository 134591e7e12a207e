#pragma once

namespace platform {

// The programs ask for "Tahoma". Where it is not installed, a Persian face of similar width
// stands in, rather than whatever the font configuration picks for Latin text.
void substituteMissingFonts();

}  // namespace platform
