// Goto > Search and Search Again, and Edit > Interpolate, on the search module's
// filters.
#pragma once

namespace tram::app {

void searchCommand();       // "Please enter search criteria...", then a new search
void searchAgainCommand();  // Alt-F5: the filter as it stands, from past Now
void interpolateCommand();

}  // namespace tram::app
