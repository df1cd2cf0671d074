// The librarian's 64 banks of raw system-exclusive bytes, kept with the song
// and stored in its work file. Each bank owns a heap block with its bytes (one
// or more complete F0 ... F7 messages) and a heap text with its name. The
// librarian screen, the receiver and the work-file code change them here.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "store/heapmem.h"

namespace tram::sysx {

inline constexpr int kBankCount = 64;
inline constexpr std::uint8_t kBankAuto = 0x01;    // send after the work file is loaded
inline constexpr std::size_t kBankNameWidth = 25;  // what the librarian edits and shows

struct SysexBank {
    store::Handle data = store::kNoHandle;  // kNoHandle when the bank is empty
    std::uint16_t length = 0;               // bytes in data
    std::uint8_t flags = 0;                 // kBankAuto
    store::Handle name = store::kNoHandle;  // zero-terminated heap text, kNoHandle for none
};

struct SysexBanksState {
    std::array<SysexBank, kBankCount> banks{};
};

extern SysexBanksState sysexBanks;

// Frees every bank's block and name; lengths and flags become 0 (New, start-up).
void resetSysexBanks();
// Frees one bank's bytes, name and flags. Ignored for a bank outside 0-63.
void clearBank(int bank);

// Replaces the bank's bytes with a fresh block of `length` bytes whose contents
// the caller fills at once (the address is valid until the next allocation).
// The old block is released first, so repeated loads never leak one. Null when
// the heap has no room (the bank is then empty) or for length 0 (empty bank).
std::uint8_t* replaceBankData(int bank, std::uint16_t length);
// Copies bytes into the bank; false, bank unchanged, when there is no memory.
bool setBankData(int bank, std::span<const std::uint8_t> bytes);
// Hands a filled heap block of `length` bytes to the bank, which owns it from then on (its
// old bytes are released). False, and the block left with the caller, for a bank outside
// 0-63 or a length of 0.
bool adoptBankBlock(int bank, store::Handle block, std::uint16_t length);
// Valid until the next allocation; empty for an empty bank.
std::span<const std::uint8_t> bankData(int bank);

bool setBankName(int bank, std::string_view text);  // empty text stores none
std::string_view bankName(int bank);                // valid until the next allocation

bool isAuto(int bank);
void setAuto(int bank, bool on);
// A bank is kept in a work file when it holds bytes or a name.
bool isBankInUse(int bank);

}  // namespace tram::sysx
