// System Exclusive Edit: a bank's bytes as hex text in the notepad, and the text read back
// when the user keeps the changes. A text that does not read as one or more messages sends
// the user back to the notepad with the reason.
#pragma once

namespace tram::views {

// True when the bank's bytes changed.
bool editBankAsText(int bank);

}  // namespace tram::views
