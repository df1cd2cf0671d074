#include "platform/disk_errors.h"

#include <cerrno>

#include "platform/state_reset.h"

namespace tram::platform {

DiskErrorState diskErrorState;

namespace {

// Messages by code; codes without a row read "UNKNOWN CRITICAL ERROR".
constexpr std::string_view kMessages[] = {
    "Write-protect error",           // 0
    "Unknown unit",                  // 1
    "Drive not ready",               // 2
    "Unknown command",               // 3
    "Data error (bad CRC)",          // 4
    "Bad request structure length",  // 5
    "Seek error",                    // 6
    "Unknown media type",            // 7
    "Sector not found",              // 8
    "Printer out of paper",          // 9
    "Write fault",                   // 10
    "Read fault",                    // 11
    "General failure",               // 12
};

// errno values that mean the device or medium failed. Columns: the errno, the
// code when reading, the code when writing.
struct DeviceErrno {
    int errnoValue;
    int readCode;
    int writeCode;
};
constexpr DeviceErrno kDeviceErrnos[] = {
    {EROFS, kWriteProtectError, kWriteProtectError},  // read-only medium or mount
    {EIO, kReadFault, kWriteFault},                   // the device failed the transfer
    {ENXIO, kDriveNotReady, kDriveNotReady},          // device node without a device
    {ENOMEDIUM, kDriveNotReady, kDriveNotReady},      // empty drive
    {EMEDIUMTYPE, kUnknownMediaType, kUnknownMediaType},
    {ENODEV, kUnknownUnit, kUnknownUnit},
};

}  // namespace

void resetDiskErrors() {
    diskErrorState = {};
}
TRAM_REGISTER_RESET(1000, resetDiskErrors);

void installDiskErrorHandler() {
    diskErrorState.isInstalled = true;
}
void removeDiskErrorHandler() {
    diskErrorState.isInstalled = false;
}

bool diskError() {
    return diskErrorState.isSet;
}
void clearDiskError() {
    diskErrorState.isSet = false;
}

std::string_view diskErrorTextFor(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kMessages))) return "UNKNOWN CRITICAL ERROR";
    return kMessages[code];
}
std::string_view diskErrorText() {
    return diskErrorTextFor(diskErrorState.code);
}

std::optional<int> diskErrorCodeFor(int errnoValue, DiskAccess access) {
    for (const auto& row : kDeviceErrnos)
        if (row.errnoValue == errnoValue)
            return access == DiskAccess::Read ? row.readCode : row.writeCode;
    return std::nullopt;
}

bool noteDiskErrno(int errnoValue, DiskAccess access) {
    auto code = diskErrorCodeFor(errnoValue, access);
    if (!code) return false;
    if (diskErrorState.isInstalled) {
        diskErrorState.isSet = true;
        diskErrorState.code = *code;
    }
    return true;
}

}  // namespace tram::platform
