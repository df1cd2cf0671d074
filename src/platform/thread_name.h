// Names the program's threads, so `top -H`, a debugger and the wake-up benchmarks tell them
// apart. A name longer than the system's 15 characters is cut.
#pragma once

namespace tram::platform {

void nameThisThread(const char* name);

}  // namespace tram::platform
