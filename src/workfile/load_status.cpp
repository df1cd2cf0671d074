#include "workfile/load_status.h"

namespace tram::workfile {

// Not reset with the song: the sink is wiring installed once at start-up.
LoadStatusState loadStatus;

void setLoadStatusSink(StatusTextSink sink) {
    loadStatus.sink = sink;
}

void showLoadStatus(std::string_view text) {
    if (loadStatus.sink != nullptr) loadStatus.sink(text);
}

}  // namespace tram::workfile
