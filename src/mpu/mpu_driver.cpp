/*
 * Defines the single instances that the files of the driver share.
 */
#include "mpu/mpu_driver.h"

namespace tram::mpu {

MpuDriverState mpuDriver;
MpuFlags mpuFlags;
MpuHandlers mpuHandlers;
MpuPort* chosenMpuPort = nullptr;

}  // namespace tram::mpu
