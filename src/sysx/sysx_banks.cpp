/*
 * Keeps a fixed array of banks whose bytes and names live in heap blocks, and changes those blocks
 * so that an old one is released when another takes its place. Bytes come in by three ways: a
 * fresh block for the caller to fill, a copy, or a block handed over whole. The functions that
 * take a bank number check it before they index the array. A bank's handle and length change
 * together, so length 0 goes with no block.
 */
#include "sysx/sysx_banks.h"

#include <cstring>

#include "platform/state_reset.h"
#include "store/track_table.h"

namespace tram::sysx {

SysexBanksState sysexBanks;

namespace {
bool isBankNumber(int bank) {
    return bank >= 0 && bank < kBankCount;
}

void releaseData(SysexBank& b) {
    if (b.data != store::kNoHandle) store::releaseBlock(b.data);
    b.data = store::kNoHandle;
    b.length = 0;
}
}  // namespace

void clearBank(int bank) {
    if (!isBankNumber(bank)) return;
    SysexBank& b = sysexBanks.banks[static_cast<std::size_t>(bank)];
    releaseData(b);
    // The name goes through the store before the assignment below, which would merely forget the
    // handle and leave the text in the heap.
    store::setName(b.name, {});
    b = {};
}

void resetSysexBanks() {
    // Clearing comes first because assigning a new state releases no heap blocks.
    for (int i = 0; i < kBankCount; ++i) clearBank(i);
    sysexBanks = {};
}

std::uint8_t* replaceBankData(int bank, std::uint16_t length) {
    if (!isBankNumber(bank)) return nullptr;
    SysexBank& b = sysexBanks.banks[static_cast<std::size_t>(bank)];
    // Releasing before allocating lets the new block use the old one's room; the price is that a
    // failure leaves the bank empty, unlike setBankData.
    releaseData(b);
    if (length == 0) return nullptr;
    store::Handle h = store::allocateBlock(length);
    if (h == store::kNoHandle) return nullptr;
    b.data = h;
    b.length = length;
    return static_cast<std::uint8_t*>(store::blockAddress(h));
}

bool setBankData(int bank, std::span<const std::uint8_t> bytes) {
    // The length field has 16 bits: 65535 still fits, while 65536 would be stored as 0.
    if (!isBankNumber(bank) || bytes.size() > 0xFFFF) return false;
    if (bytes.empty()) {
        releaseData(sysexBanks.banks[static_cast<std::size_t>(bank)]);
        return true;
    }
    // The new block is taken before the old one goes, so a failure changes nothing.
    store::Handle h = store::allocateBlock(static_cast<std::uint32_t>(bytes.size()));
    if (h == store::kNoHandle) return false;
    // The allocation above may end the validity of heap addresses, so the bytes must not be a span
    // from bankData.
    std::memcpy(store::blockAddress(h), bytes.data(), bytes.size());
    SysexBank& b = sysexBanks.banks[static_cast<std::size_t>(bank)];
    releaseData(b);
    b.data = h;
    b.length = static_cast<std::uint16_t>(bytes.size());
    return true;
}

bool adoptBankBlock(int bank, store::Handle block, std::uint16_t length) {
    if (!isBankNumber(bank) || length == 0 || block == store::kNoHandle) return false;
    SysexBank& b = sysexBanks.banks[static_cast<std::size_t>(bank)];
    // The block handed over must not be the one the bank already holds, as that one is released
    // here.
    releaseData(b);
    b.data = block;
    b.length = length;
    return true;
}

std::span<const std::uint8_t> bankData(int bank) {
    if (!isBankNumber(bank)) return {};
    const SysexBank& b = sysexBanks.banks[static_cast<std::size_t>(bank)];
    auto* address = static_cast<const std::uint8_t*>(store::blockAddress(b.data));
    if (address == nullptr || b.length == 0) return {};
    return {address, b.length};
}

bool setBankName(int bank, std::string_view text) {
    if (!isBankNumber(bank)) return false;
    return store::setName(sysexBanks.banks[static_cast<std::size_t>(bank)].name, text);
}

std::string_view bankName(int bank) {
    if (!isBankNumber(bank)) return {};
    return store::nameText(sysexBanks.banks[static_cast<std::size_t>(bank)].name);
}

bool isAuto(int bank) {
    return isBankNumber(bank) &&
           (sysexBanks.banks[static_cast<std::size_t>(bank)].flags & kBankAuto) != 0;
}

void setAuto(int bank, bool on) {
    if (!isBankNumber(bank)) return;
    auto& flags = sysexBanks.banks[static_cast<std::size_t>(bank)].flags;
    // The other flag bits are kept. The operators work in int, hence the cast back to a byte.
    flags = static_cast<std::uint8_t>(on ? (flags | kBankAuto) : (flags & ~kBankAuto));
}

bool isBankInUse(int bank) {
    if (!isBankNumber(bank)) return false;
    const SysexBank& b = sysexBanks.banks[static_cast<std::size_t>(bank)];
    // The Auto flag alone does not make a bank count as in use.
    return b.length != 0 || b.name != store::kNoHandle;
}

TRAM_REGISTER_RESET(300, resetSysexBanks);

}  // namespace tram::sysx
