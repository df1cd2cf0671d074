/*
 * Keeps one table of function pointers and routes the calls of lower modules through it. Each
 * forwarding function tests its own pointer on every call, so a partly filled table works and
 * callers need no null checks.
 */
#include "platform/foreground_hooks.h"

namespace tram::platform {

namespace {
// Installed once at start-up and kept across resets, like the screen they reach.
ForegroundHooks hooks;
}  // namespace

void setForegroundHooks(const ForegroundHooks& h) {
    // Replaces the whole table by copy: an entry left null in h loses its earlier hook.
    hooks = h;
}

const ForegroundHooks& foregroundHooks() {
    return hooks;
}

void showMessage(std::string_view text) {
    if (hooks.showMessage != nullptr) hooks.showMessage(text);
}

void clearMessage() {
    if (hooks.clearMessage != nullptr) hooks.clearMessage();
}

void beep() {
    if (hooks.beep != nullptr) hooks.beep();
}

int takeKey() {
    return hooks.takeKey != nullptr ? hooks.takeKey() : 0;
}

void waitTimerTicks(std::uint32_t ticks) {
    if (hooks.waitTimerTicks != nullptr) hooks.waitTimerTicks(ticks);
}

void waitWholeTimerTicks(std::uint32_t ticks) {
    if (hooks.waitWholeTimerTicks != nullptr) hooks.waitWholeTimerTicks(ticks);
}

void waitBriefly() {
    if (hooks.waitBriefly != nullptr) hooks.waitBriefly();
}

void refreshStatus(int parts) {
    if (hooks.refreshStatus != nullptr) hooks.refreshStatus(parts);
}

int askKeepTake() {
    return hooks.askKeepTake != nullptr ? hooks.askKeepTake() : 1;
}

}  // namespace tram::platform
