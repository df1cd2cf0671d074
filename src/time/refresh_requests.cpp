/*
 * Holds two flags that gather redraw requests until a screen takes them. Repeated requests before
 * a take count as one, and taking one flag leaves the other as it was.
 */
#include "time/refresh_requests.h"

#include "platform/state_reset.h"

namespace tram::time {

RefreshRequestsState refreshRequests;

void resetRefreshRequests() {
    refreshRequests = {};
}
TRAM_REGISTER_RESET(300, resetRefreshRequests);

void requestStatusRefresh() {
    refreshRequests.statusWindow = true;
}
void requestViewsRedraw() {
    refreshRequests.views = true;
}

bool takeStatusRefresh() {
    bool pending = refreshRequests.statusWindow;
    refreshRequests.statusWindow = false;
    return pending;
}

bool takeViewsRedraw() {
    bool pending = refreshRequests.views;
    refreshRequests.views = false;
    return pending;
}

}  // namespace tram::time
