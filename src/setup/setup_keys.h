// How the setup screens read a key: through the program's one wait, with only
// keys asked for. The command loop's reader, which opens help on F1, is not
// installed yet, so F1 here is an ordinary key (and beeps).
#pragma once

namespace tram::setup {

int readSetupKey();

}  // namespace tram::setup
