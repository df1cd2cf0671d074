/*
 * Checks how errno values become the DOS critical error texts. A device error is recognised with
 * or without the handler, but the flag and its text are set just when the handler is installed.
 * Ordinary errors, such as a full disk or a missing file, leave the flag clear.
 */
#include "platform/disk_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/test_state.h"

namespace tram::platform {
namespace {

class DiskErrors : public test::StateTest {};

struct MappingCase {
    int errnoValue;
    DiskAccess access;
    const char* message;  // nullptr: an ordinary error, no flag
};
// The kind of access matters for EIO, which gives a read fault or a write fault.
const MappingCase kMappingCases[] = {
    {EROFS, DiskAccess::Write, "Write-protect error"},
    {EIO, DiskAccess::Read, "Read fault"},
    {EIO, DiskAccess::Write, "Write fault"},
    {ENXIO, DiskAccess::Read, "Drive not ready"},
    {ENOMEDIUM, DiskAccess::Read, "Drive not ready"},
    {EMEDIUMTYPE, DiskAccess::Read, "Unknown media type"},
    {ENODEV, DiskAccess::Write, "Unknown unit"},
    {ENOSPC, DiskAccess::Write, nullptr},
    {EACCES, DiskAccess::Read, nullptr},
    {ENOENT, DiskAccess::Read, nullptr},
};

TEST_F(DiskErrors, OnlyDeviceErrorsSetTheFlag) {
    installDiskErrorHandler();
    for (const auto& c : kMappingCases) {
        // The flag stays up until cleared, so a device error from one row would spoil the check of
        // the next.
        clearDiskError();
        bool device = noteDiskErrno(c.errnoValue, c.access);
        EXPECT_EQ(device, c.message != nullptr) << c.errnoValue;
        EXPECT_EQ(diskError(), c.message != nullptr) << c.errnoValue;
        if (c.message) {
            EXPECT_EQ(diskErrorText(), c.message);
        }
    }
}

TEST_F(DiskErrors, NothingIsFlaggedWithoutTheHandler) {
    EXPECT_TRUE(noteDiskErrno(EIO, DiskAccess::Read));
    EXPECT_FALSE(diskError());
}

TEST_F(DiskErrors, TextsOutsideTheTableAreUnknown) {
    EXPECT_EQ(diskErrorTextFor(4), "Data error (bad CRC)");
    EXPECT_EQ(diskErrorTextFor(12), "General failure");
    // Code 12 is the last with a text of its own; 13 and -1 test both sides of the range.
    EXPECT_EQ(diskErrorTextFor(13), "UNKNOWN CRITICAL ERROR");
    EXPECT_EQ(diskErrorTextFor(-1), "UNKNOWN CRITICAL ERROR");
}

}  // namespace
}  // namespace tram::platform
