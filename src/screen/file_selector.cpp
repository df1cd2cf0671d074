/*
 * Runs a modal window in which the user walks through directories and picks one file. selectFile
 * reads the current directory into the shared `listing`, openSelector builds the window, list and
 * buttons on top of it, and runSelector turns events into cursor moves, directory changes or a
 * result. The list's drawer reads `listing` directly, so a new listing must be complete before it
 * replaces the old one. Walking into a directory changes the process's current directory, and
 * Cancel does not change it back.
 */
#include "screen/file_selector.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/disk_errors.h"
#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/list_box.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/sound.h"
#include "store/heapmem.h"

namespace tram::screen {

namespace keys = platform::key_codes;
using platform::DirEntry;
using platform::EntryKind;

namespace {

constexpr std::string_view kModule = "filedir";
constexpr std::string_view kCutMark = "...";

// One listed line as the heap block holds it; the names are in a second block.
struct ListedEntry {
    std::uint8_t kind = 0;  // EntryKind
    std::uint8_t month = 1, day = 1, hour = 0, minute = 0;
    std::uint16_t year = 1980;
    std::uint64_t size = 0;
    // Offset into the names block rather than an address, so it stays valid when that block is
    // resized.
    std::uint32_t nameOffset = 0;
    std::uint16_t nameLength = 0;
};

// The listing of the open selector, read by the list's line drawer.
struct Listing {
    store::Handle entries = store::kNoHandle;
    store::Handle names = store::kNoHandle;
    // Also the index at which append stores the next entry.
    int count = 0;
    // Bytes used in the names block, with one spare byte after each name: "a" and "bcd" take 2 + 4
    // = 6.
    std::uint32_t nameBytes = 0;
};
// A Listing owns its two blocks but copies as plain handles, so only one copy may be released.
// Emptying it afterwards makes a second call do nothing.
void freeListing(Listing& l) {
    if (l.entries != store::kNoHandle) store::releaseBlock(l.entries);
    if (l.names != store::kNoHandle) store::releaseBlock(l.names);
    l = {};
}

// Global because the drawer is passed only the window and row numbers, not the selector.
Listing listing;
void resetFileSelector() {
    freeListing(listing);
}
TRAM_REGISTER_RESET(100, resetFileSelector);

// The first call allocates, since an empty listing has no block to resize.
bool growTo(store::Handle& handle, std::uint32_t bytes) {
    if (handle == store::kNoHandle) {
        handle = store::allocateBlock(bytes);
        return handle != store::kNoHandle;
    }
    return store::resizeBlock(handle, bytes);
}

// Adds one entry at the end. `count` and `nameBytes` move only after both blocks have grown and
// been filled, so a failure leaves the earlier entries readable and the blocks still owned by `l`.
bool append(Listing& l, const DirEntry& e) {
    const auto nameLength =
        static_cast<std::uint16_t>(std::min<std::size_t>(e.name.size(), 0xFFFF));
    if (!growTo(l.entries, static_cast<std::uint32_t>((l.count + 1) * sizeof(ListedEntry))) ||
        !growTo(l.names, l.nameBytes + nameLength + 1))
        return false;
    ListedEntry le;
    le.kind = static_cast<std::uint8_t>(e.kind);
    le.month = static_cast<std::uint8_t>(e.stamp.month);
    le.day = static_cast<std::uint8_t>(e.stamp.day);
    le.hour = static_cast<std::uint8_t>(e.stamp.hour);
    le.minute = static_cast<std::uint8_t>(e.stamp.minute);
    le.year = static_cast<std::uint16_t>(e.stamp.year);
    le.size = e.size;
    le.nameOffset = l.nameBytes;
    le.nameLength = nameLength;
    // The addresses are asked for only now, after both resizes, so none is held across a call that
    // may move a block.
    std::memcpy(static_cast<char*>(store::blockAddress(l.names)) + l.nameBytes, e.name.data(),
                nameLength);
    std::memcpy(static_cast<ListedEntry*>(store::blockAddress(l.entries)) + l.count, &le,
                sizeof le);
    l.nameBytes += nameLength + 1u;
    ++l.count;
    return true;
}

DirEntry entryAt(const Listing& l, int index) {
    ListedEntry le;
    std::memcpy(&le, static_cast<const ListedEntry*>(store::blockAddress(l.entries)) + index,
                sizeof le);
    DirEntry e;
    e.kind = static_cast<EntryKind>(le.kind);
    e.name.assign(static_cast<const char*>(store::blockAddress(l.names)) + le.nameOffset,
                  le.nameLength);
    e.size = le.size;
    e.stamp = {le.year, le.month, le.day, le.hour, le.minute};
    return e;
}

// A recorded disk error is more specific than the returned one, so it wins, and it is cleared so
// that it isn't reported twice.
void reportListingError(const Error& error) {
    if (platform::diskError()) {
        reportError(platform::diskErrorText());
        platform::clearDiskError();
    } else {
        reportError("Cannot read the directory", error.detail);
    }
}

// Reads a directory into a fresh listing; reports and fails without touching `out`.
bool buildListing(const std::string& directory, std::string_view pattern, Listing& out) {
    // Clears an older disk error, which reportListingError would otherwise blame on this read.
    platform::clearDiskError();
    auto read = platform::listDirectory(directory, pattern);
    if (!read) {
        reportListingError(read.error());
        return false;
    }
    Listing fresh;
    for (const auto& e : *read) {
        if (!append(fresh, e)) {
            freeListing(fresh);
            reportError("Not enough memory");
            return false;
        }
    }
    // Hands the blocks over without releasing what `out` held, so callers pass an empty listing.
    out = fresh;
    return true;
}

// Rows count from the top of the list: with top = 5, row 2 shows entry 7. Rows past the last entry
// stay blank.
void drawEntries(Window* w, int firstRow, int rowCount, int top, int cursor) {
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        setCursor(w, r, 0);
        clearToEndOfLine(w);
        const int index = top + r;
        if (index >= listing.count) continue;
        const std::string line = listingLine(entryAt(listing, index));
        if (index == cursor) swapWindowColours(w);
        setCursor(w, r, 0);
        writeRaw(w, line);
        if (index == cursor) {
            // Clearing while the colours are swapped carries the cursor bar to the right edge; the
            // second swap restores the normal colours for the next row.
            clearToEndOfLine(w);
            swapWindowColours(w);
        }
    }
}

std::string currentDirectoryOr(std::string_view fallback) {
    auto dir = platform::currentDirectory();
    return dir ? *dir : std::string(fallback);
}

struct Selector {
    Window* window = nullptr;
    ListBox list{};
    std::array<Button, 2> buttons{};
    std::string directory;
    // A view of the caller's text, which must outlive the selector.
    std::string_view pattern;
};

void showPath(Selector& s) {
    // Pads and cuts to the full field width, so a short path wipes out a longer one shown before.
    printAt(s.window, 1, 2, "%-*.*s", kSelectorPathColumns, kSelectorPathColumns,
            pathLine(s.directory, s.pattern).c_str());
    refreshWindow(s.window);
}

// Letters jump to the next entry whose name starts with them, wrapping.
void jumpToLetter(Selector& s, int key) {
    const int letter = std::toupper(key);
    // Starts one past the cursor and tries the current entry last: with 5 entries and the cursor
    // on 3, the order is 4, 0, 1, 2, 3. An empty listing skips the loop, and with it the division
    // by zero.
    for (int k = 1; k < listing.count + 1; ++k) {
        const int i = (s.list.cursor + k) % listing.count;
        const DirEntry e = entryAt(listing, i);
        if (!e.name.empty() && std::toupper(static_cast<unsigned char>(e.name[0])) == letter) {
            setListCursor(s.list, i);
            return;
        }
    }
}

// Okay on the entry under the cursor: walks into a directory, or picks a file.
bool chooseEntry(Selector& s, std::string& path) {
    if (listing.count == 0) {
        beep();
        return false;
    }
    const DirEntry e = entryAt(listing, s.list.cursor);
    if (e.kind == EntryKind::File) {
        path = platform::joinPath(s.directory, e.name);
        return true;
    }
    const std::string target = platform::joinPath(s.directory, e.name);
    // The target is listed before the directory is changed, so a failure at either step leaves the
    // old listing, path and cursor in use.
    Listing fresh;
    if (!buildListing(target, s.pattern, fresh)) return false;
    if (auto changed = platform::changeDirectory(target); !changed) {
        freeListing(fresh);
        reportListingError(changed.error());
        return false;
    }
    freeListing(listing);
    // `fresh` gives up its blocks here and must not be freed. The swap precedes setListCount
    // because the drawer reads `listing`.
    listing = fresh;
    s.directory = currentDirectoryOr(target);
    s.list.cursor = 0;
    s.list.top = 0;
    setListCount(s.list, listing.count);
    showPath(s);
    return false;
}

// 1 chosen, 0 cancelled.
int runSelector(Selector& s, std::string& path) {
    for (;;) {
        int key = waitEvent();
        if (key == keys::Quit) return 0;
        const int listed = listBoxKey(s.list, key);
        if (listed == 1) continue;
        // The list's own "chosen" answer becomes Okay, which also keeps it from being taken for
        // the mouse code -1 below.
        if (listed == -1) key = kSelectorOkay;
        if (key == -1) {
            key = trackButtons(s.buttons);
            // The press hit no button; without this wait, waitEvent would keep returning it while
            // the button is held.
            if (key == 0) waitForMouseRelease();
        }
        if (key == keys::Return || key == kSelectorOkay) {
            if (key == keys::Return) flashButton(kSelectorOkay, s.buttons);
            if (chooseEntry(s, path)) return 1;
        } else if (key == keys::Escape || key == kSelectorCancel) {
            flashButton(kSelectorCancel, s.buttons);
            // The range test comes first because isalnum accepts only unsigned char values and
            // EOF, while key codes can lie outside them.
            return 0;
        } else if (key > 0 && key < 127 && std::isalnum(key) && listing.count > 0) {
            jumpToLetter(s, key);
        }
    }
}

// Needs `listing` already built, as its count sizes the list. Each failure destroys what was
// created so far and returns 0, leaving the listing to the caller.
int openSelector(Selector& s) {
    // Places the window relative to the screen's middle: 25 by 80 gives row 3, column 5.
    s.window = createWindow(kSelectorRows, kSelectorColumns, screenOutput.rows / 2 - 9,
                            screenOutput.columns / 2 - 35);
    if (!s.window) {
        internalError("Out of window memory", kModule, 349);
        return 0;
    }
    const RoleColours colours = roleColours(ColourUse::DialogBoxes);
    setWindowColours(s.window, colours.normal, colours.background);
    clearWindow(s.window);
    frameWindow(s.window, 'd', 0);
    s.list.width = kSelectorListColumns;
    s.list.rows = kSelectorListRows;
    s.list.drawer = drawEntries;
    if (!createListBox(s.list, s.window, 4, 2, colours.normal, colours.background, 0,
                       listing.count)) {
        destroyWindow(s.window);
        internalError("Out of window memory", kModule, 364);
        return 0;
    }
    s.buttons = {Button{"Okay", kSelectorOkay, 3, 47, 2},
                 Button{"Cancel", kSelectorCancel, 7, 47, 1}};
    if (!createButtons(s.window, s.buttons, colours.highlighted, colours.normal)) {
        destroyListBox(s.list);
        destroyWindow(s.window);
        internalError("Out of window memory", kModule, 369);
        return 0;
    }
    return 1;
}

}  // namespace

std::string shownName(std::string_view name) {
    // Converted before cutting: in CP437 one byte is one column, whereas cutting UTF-8 could split
    // a character.
    std::string shown = platform::utf8ToCp437(name);
    if (shown.size() > static_cast<std::size_t>(kSelectorNameColumns))
        shown.resize(kSelectorNameColumns);
    return shown;
}

std::string listingLine(const DirEntry& e) {
    char line[96];
    const std::string name = shownName(e.name);
    int n;
    if (e.kind == EntryKind::Directory) {
        n = std::snprintf(line, sizeof line, "%-14s %-7s ", name.c_str(), "<DIR>");
    } else if (e.size <= 9'999'999) {
        n = std::snprintf(line, sizeof line, "%-14s %7llu ", name.c_str(),
                          static_cast<unsigned long long>(e.size));
    } else {
        // Larger sizes in kilobytes, so the date and time keep their columns.
        n = std::snprintf(
            line, sizeof line, "%-14s %6lluK ", name.c_str(),
            static_cast<unsigned long long>(std::min<std::uint64_t>(e.size / 1024, 999'999)));
    }
    // Continues at `n`, the length of the first part. 7 March 1994, 15:05 gives " 3-07-94  3:05p".
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%2u-%02u-%02u %2u:%02u%c",
                  static_cast<unsigned>(e.stamp.month), static_cast<unsigned>(e.stamp.day),
                  static_cast<unsigned>(e.stamp.year % 100),
                  static_cast<unsigned>(e.stamp.hour % 12), static_cast<unsigned>(e.stamp.minute),
                  e.stamp.hour < 12 ? 'a' : 'p');
    return line;
}

std::string pathLine(std::string_view directory, std::string_view pattern) {
    std::string dir = platform::utf8ToCp437(directory);
    if (dir.empty() || dir.back() != '/') dir += '/';
    const std::size_t room = kSelectorPathColumns - pattern.size();
    // Drops the start of a long path, since its end tells more: with room for 20, the mark and the
    // last 17 characters remain. The pattern is kept whole.
    if (dir.size() > room && room > kCutMark.size())
        dir = std::string(kCutMark) + dir.substr(dir.size() - (room - kCutMark.size()));
    return dir + std::string(pattern);
}

// Returns 1 with `path` set, or 0 with `path` untouched on cancel, quit or failure.
int selectFile(std::string& path, std::string_view pattern) {
    Selector s;
    s.pattern = pattern;
    s.directory = currentDirectoryOr(".");
    freeListing(listing);
    // Read before any window opens, so an unreadable directory ends here with nothing to take
    // down.
    if (!buildListing(s.directory, pattern, listing)) return 0;
    if (!openSelector(s)) {
        freeListing(listing);
        redrawScreen();
        return 0;
    }
    hideCursor();
    pushEventMask();
    // Left presses are needed for the list and buttons; the caller's mask comes back with
    // popEventMask.
    setEventMask(kEventKey | kEventLeftPress);
    showPath(s);
    const int result = runSelector(s, path);
    freeListing(listing);
    // Buttons and list go before the window they were created in.
    destroyButtons(s.buttons);
    destroyListBox(s.list);
    destroyWindow(s.window);
    showCursor();
    popEventMask();
    redrawScreen();
    return result;
}

}  // namespace tram::screen
