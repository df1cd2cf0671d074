#include "platform/exit_handlers.h"

#include <cstdlib>
#include <vector>

namespace tram {

namespace {
struct ExitHandlerState {
    std::vector<ExitHandler> handlers;  // in order of registration
    bool hookedAtExit = false;          // std::atexit called once
};
ExitHandlerState state;
}  // namespace

void registerExitHandler(ExitHandler handler) {
    if (!state.hookedAtExit) {
        state.hookedAtExit = true;
        std::atexit(runExitHandlers);
    }
    state.handlers.push_back(handler);
}

void runExitHandlers() {
    // Pop before calling, so a handler that exits or fails cannot run twice.
    while (!state.handlers.empty()) {
        ExitHandler h = state.handlers.back();
        state.handlers.pop_back();
        h();
    }
}

void resetExitHandlers() {
    state.handlers.clear();
}

}  // namespace tram
