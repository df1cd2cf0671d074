// The status window under the views: tempo, meter, key, transport state, file
// name, auto-shuttle and punch marks, event totals, and the Play, Record and
// Rewind buttons. The song's values come through a hook that the application
// installs (screens know no songs); so do the transport actions.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "screen/button.h"
#include "screen/window.h"

namespace tram::screen {

// Field bits for updateStatus.
inline constexpr int kStatusTotals = 0x01;
inline constexpr int kStatusKey = 0x02;
inline constexpr int kStatusMeter = 0x04;
inline constexpr int kStatusTempo = 0x08;
inline constexpr int kStatusTransport = 0x10;
inline constexpr int kStatusFileName = 0x20;
inline constexpr int kStatusPunch = 0x40;
inline constexpr int kStatusAutoShuttle = 0x80;
inline constexpr int kStatusAll = 0xFF;

// Auto-shuttle flags as playback keeps them.
inline constexpr std::uint8_t kShuttleRewind = 0x02;
inline constexpr std::uint8_t kShuttleStop = 0x04;
inline constexpr std::uint8_t kShuttleRestart = 0x08;

struct StatusValues {
    unsigned tempo = 100;              // beats per minute in force at Now
    std::string tempoOffset = "1.00";  // the current tempo offset, "%d.%02d"
    int meterNumerator = 4;
    int meterDenominatorExponent = 2;  // the denominator is 2 to this power
    std::string keyName = "C ";        // pitch name of the song's key; two characters shown
    bool isPlaying = false;
    bool isRecording = false;
    bool isWorkChanged = false;
    std::string fileName;  // the work file's path; empty: none yet
    std::uint8_t autoShuttle = 0;
    bool isPunchIn = false;
    std::uint32_t mainEvents = 0;   // in all tracks
    std::uint32_t scrapEvents = 0;  // in the clipboard
    std::uint32_t freeHeapBytes = 0;
};

struct StatusHooks {
    StatusValues (*values)() = nullptr;  // none: the defaults above
    bool (*isInterfacePresent)() = nullptr;
    void (*play)() = nullptr;    // the F4 command
    void (*record)() = nullptr;  // the F3 command
    void (*rewind)() = nullptr;  // stop, then Now to the rewind point
};

inline constexpr int kStatusRows = 3;
inline constexpr int kStatusColumns = 78;
inline constexpr int kStatusRow = 19;
inline constexpr int kStatusColumn = 1;

struct StatusWindowState {
    Window* window = nullptr;
    std::array<Button, 3> buttons{};
    StatusHooks hooks{};
};
extern StatusWindowState statusWindow;
void resetStatusWindow();

void setStatusHooks(const StatusHooks& hooks);
// 3 × 78 at row 19, column 1, in the status colours. 1, or 0 when it cannot be made.
int createStatusWindow();
// A fatal error without the window or without memory for the buttons.
void createStatusButtons();
void updateStatus(int fields);
void updateStatusAndRedraw(int fields);
// 1 when the key (or a click, -1) was a status action, else 0.
int statusButton(int key);

// The file name as the window shows it: no directory, no extension, 8 cells, case kept.
std::string statusFileName(const std::string& path);

}  // namespace tram::screen
