// Nested masking of the MPU-401's interrupt line, at most 8 deep. Every command takes it;
// the foreground takes it around changes to what the interrupt service reads while playing.
// Nothing happens before the driver is installed.
#pragma once

namespace tram::mpu {

void mpuMaskSave();
void mpuMaskRestore();

// Scoped form of the pair above.
struct MpuMaskGuard {
    MpuMaskGuard() { mpuMaskSave(); }
    ~MpuMaskGuard() { mpuMaskRestore(); }
    MpuMaskGuard(const MpuMaskGuard&) = delete;
    MpuMaskGuard& operator=(const MpuMaskGuard&) = delete;
};

}  // namespace tram::mpu
