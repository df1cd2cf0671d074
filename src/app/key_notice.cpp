#include "app/key_notice.h"

#include <cstdio>

#include "platform/early_key_wait.h"
#include "platform/state_reset.h"

namespace tram::app {

KeyNoticeState keyNotice;

void resetKeyNotice() {
    keyNotice = {};
}
TRAM_REGISTER_RESET(100, resetKeyNotice);

void showKeyNotice(std::string_view line) {
    if (keyNotice.show != nullptr) return keyNotice.show(line);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    platform::waitForKeyBeforeTerminal(0);
    // The key was not echoed; later output starts on a line of its own.
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace tram::app
