#pragma once

namespace platform {

// Handles the window messages that are pending, then returns: what a pause calls while it waits.
void pumpMessages();

}  // namespace platform
