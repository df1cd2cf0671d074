// The device-error flag that file operations leave for the code that reports
// them, and the message the user sees for it. Only errors that mean the medium
// or device failed set it (read-only medium, I/O error, no medium); ordinary
// failures such as a full disk or a missing file are the caller's to report with
// the system's own text. Every operation that tests the flag clears it first,
// so a flag can never be left over from an earlier operation.
#pragma once
#include <optional>
#include <string_view>

namespace tram::platform {

// The device-error codes and their messages.
inline constexpr int kWriteProtectError = 0;
inline constexpr int kUnknownUnit = 1;
inline constexpr int kDriveNotReady = 2;
inline constexpr int kUnknownMediaType = 7;
inline constexpr int kWriteFault = 10;
inline constexpr int kReadFault = 11;

enum class DiskAccess : unsigned char { Read, Write };

struct DiskErrorState {
    bool isInstalled = false;  // between install and remove, errors set the flag
    bool isSet = false;
    int code = 0;  // one of the codes above; meaningful while isSet
};

extern DiskErrorState diskErrorState;
void resetDiskErrors();

void installDiskErrorHandler();
void removeDiskErrorHandler();

bool diskError();
void clearDiskError();
// The message for the last code ("Drive not ready"), also for a code never stored.
std::string_view diskErrorText();
std::string_view diskErrorTextFor(int code);

// The device-error code an errno value stands for, or nothing for ordinary errors.
std::optional<int> diskErrorCodeFor(int errnoValue, DiskAccess access);
// Sets the flag when errnoValue is a device error and the handler is installed.
// Returns whether it was one.
bool noteDiskErrno(int errnoValue, DiskAccess access);

}  // namespace tram::platform
