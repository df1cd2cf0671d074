// The one entry point for the texts a load shows while it runs ("please
// wait", the translation's progress and outcome). The program points it at its
// status line; tools and tests may point it elsewhere. With no sink installed
// the texts are dropped.
#pragma once
#include <string_view>

namespace tram::workfile {

using StatusTextSink = void (*)(std::string_view text);  // empty text clears the line

struct LoadStatusState {
    StatusTextSink sink = nullptr;
};

extern LoadStatusState loadStatus;

void setLoadStatusSink(StatusTextSink sink);
void showLoadStatus(std::string_view text);

inline constexpr std::string_view kPleaseWait = " please wait ";

}  // namespace tram::workfile
