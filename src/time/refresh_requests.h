// Requests from the song's time data to the screens that show it: the status
// window (tempo, meter, key) and the views. Data modules set them; the screens
// take them when they next draw. Marker displays keep their own cache (markers.h).
#pragma once

namespace tram::time {

struct RefreshRequestsState {
    bool statusWindow = false;  // tempo, meter, tempo offset or key signature changed
    bool views = false;         // markers moved or a map changed what the views show
};

extern RefreshRequestsState refreshRequests;
void resetRefreshRequests();

void requestStatusRefresh();
void requestViewsRedraw();
// Each returns whether a request was pending and clears it.
bool takeStatusRefresh();
bool takeViewsRedraw();

}  // namespace tram::time
