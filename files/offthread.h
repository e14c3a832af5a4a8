#pragma once

#include <functional>

namespace files {

// Runs `work` in a thread of its own while the calling thread serves its event
// loop without user input: timers and painting go on, clicks and keys wait
// until it is done. `work` touches nothing but its own data meanwhile.
void runOffThread(const std::function<void()> &work);

}
