/*
 * Draws the tempo, meter and key fields when the time data has asked for it; taking the request
 * first makes one request draw once.
 */
#include "views/status_refresh.h"

#include "screen/status_window.h"
#include "screen/window.h"
#include "time/refresh_requests.h"

namespace tram::views {

bool drawRequestedStatusFields() {
    if (!time::takeStatusRefresh()) return false;
    screen::updateStatus(screen::kStatusTempo | screen::kStatusMeter | screen::kStatusKey);
    return true;
}

void showRequestedStatusFields() {
    if (drawRequestedStatusFields()) screen::redrawScreen();
}

}  // namespace tram::views
