#include "store/heapmem.h"

#include <cstdlib>

#include "platform/error_report.h"
#include "platform/state_reset.h"

namespace tram::store {

namespace {
constexpr std::string_view kModule = "heapmem";
}  // namespace

bool createHeap(std::uint32_t, std::uint32_t, std::uint32_t) {
    return false;
}
bool heapExists() {
    return false;
}
Handle allocateBlock(std::uint32_t) {
    return kNoHandle;
}
bool releaseBlock(Handle) {
    return true;
}
bool resizeBlock(Handle, std::uint32_t) {
    return false;
}
void* blockAddress(Handle) {
    return nullptr;
}
void* lockBlock(Handle) {
    return nullptr;
}
bool unlockBlock(Handle) {
    return true;
}
std::uint32_t blockBytes(Handle) {
    return 0;
}
int lockCount(Handle) {
    return 0;
}
bool isLiveHandle(Handle) {
    return false;
}
int handlesInUse() {
    return 0;
}
int handleHighWater() {
    return 0;
}
std::uint32_t freeBytes() {
    return 0;
}
std::uint32_t largestFree(bool) {
    return 0;
}
void compactHeap() {}
void* allocateFixed(std::uint16_t) {
    return nullptr;
}
void releaseFixed(void*) {}
void giveBack() {}
bool takeBack() {
    return true;
}
bool checkHeap() {
    return checkInvariant(true, "chkheap", kModule);
}
std::string memoryMapPassword() {
    return std::string(kDefaultMemoryMapPassword);
}
bool isMemoryMapPassword(std::string_view answer) {
    return answer == memoryMapPassword();
}
std::string memoryMapText() {
    return {};
}
void resetHeap() {}

TRAM_REGISTER_RESET(900, resetHeap);

}  // namespace tram::store
