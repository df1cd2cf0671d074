/*
 * Passes each mask and unmask on to the installed port, whose line nests them.
 */
#include "mpu/mpu_mask.h"

#include "mpu/mpu_driver.h"
#include "mpu/mpu_port.h"

namespace tram::mpu {

void mpuMaskSave() {
    if (mpuDriver.port) mpuDriver.port->maskLine();
}

void mpuMaskRestore() {
    if (mpuDriver.port) mpuDriver.port->unmaskLine();
}

}  // namespace tram::mpu
