// The dump-request dialogue of a Receive: the user picks a macro, answers its channel and
// patch questions, the requests go out (one per counter value) and the bytes received are
// counted on the message line until the user says the dump is done. Runs while the
// librarian's receive is open and exclusive data goes to the host.
#pragma once

namespace tram::views {

// False when the user cancelled (Escape in the list or at a question): what arrived is not
// to be kept.
bool runDumpRequest();

}  // namespace tram::views
