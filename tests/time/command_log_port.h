// An interface that acknowledges every command and remembers what the host sent,
// so tests can see which tempo and metronome commands went out.
#pragma once
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"

namespace tram::test {

class CommandLogPort : public mpu::MpuPort {
  public:
    std::uint8_t readData() override {
        if (incoming_.empty()) return 0xFF;
        const std::uint8_t byte = incoming_.front();
        incoming_.pop_front();
        return byte;
    }
    void writeData(std::uint8_t byte) override {
        if (!sent_.empty()) sent_.back().second.push_back(byte);
    }
    std::uint8_t readStatus() override { return incoming_.empty() ? mpu::kStatusDsr : 0; }
    void writeCommand(std::uint8_t command) override {
        sent_.push_back({command, {}});
        incoming_.push_back(0xFE);  // acknowledge
    }
    void setInterruptService(void (*)()) override {}
    void maskLine() override {
        ++maskDepth_;
        ++maskCalls_;
    }
    void unmaskLine() override { --maskDepth_; }

    // Commands with the data bytes written after each.
    const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>& sent() const {
        return sent_;
    }
    void clear() {
        sent_.clear();
        maskCalls_ = 0;
    }
    int maskDepth() const { return maskDepth_; }
    int maskCalls() const { return maskCalls_; }
    // The data of every command `command` sent, in order.
    std::vector<std::uint8_t> dataOf(std::uint8_t command) const {
        std::vector<std::uint8_t> values;
        for (const auto& [cmd, data] : sent_)
            if (cmd == command && !data.empty()) values.push_back(data.front());
        return values;
    }

  private:
    std::deque<std::uint8_t> incoming_;
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> sent_;
    int maskDepth_ = 0;
    int maskCalls_ = 0;
};

// Installs the port and resets the interface through it, so it counts as present.
inline void attachPort(CommandLogPort& port) {
    mpu::useMpuPort(port);
    mpu::mpuInstall(2, 0x330);
    mpu::mpuReset();
    port.clear();
}

inline void detachPort() {
    mpu::useMpuPort(mpu::absentMpuPort());
}

}  // namespace tram::test
