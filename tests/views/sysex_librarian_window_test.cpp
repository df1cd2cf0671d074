// The librarian window on the headless screen, with the real driver on the virtual interface
// and a scripted instrument behind it that answers dump requests: the rows, receiving with
// each kind of macro, the questions and their Escape, hex editing and its refusals, naming,
// Auto, erasing and Ctrl-W.
#include "views/sysex_librarian_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/mpu_clock.h"
#include "platform/term_session.h"
#include "platform/virtual_mpu.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "store/heapmem.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "support/test_state.h"
#include "sysx/dump_macros.h"
#include "sysx/sysex_receive.h"
#include "sysx/sysx_banks.h"
#include "views/view_framework.h"

namespace tram::views {
namespace {

namespace keys = platform::key_codes;
using Bytes = std::vector<std::uint8_t>;

// The virtual interface, with the host's data bytes noted; a request the host finishes
// (F0 ... F7 after a Want to Send System Message) is handed to the instrument, whose answer
// arrives at MIDI In once the host lets the interrupt through.
class InstrumentPort final : public mpu::MpuPort {
  public:
    std::uint8_t readData() override { return mpu::virtualMpuPort().readData(); }
    void writeData(std::uint8_t b) override {
        data.push_back(b);
        mpu::virtualMpuPort().writeData(b);
        if (b == 0xF0) pending.clear();
        pending.push_back(b);
        if (b == 0xF7 && pending.front() == 0xF0) {
            requests.push_back(pending);
            if (answer) platform::manualMidiIn(answer(pending));
            // What no MIDI In can make the interface hand over: a message cut short.
            for (std::uint8_t h : toHost) mpu::mpuInputByte(h);
        }
    }
    std::uint8_t readStatus() override { return mpu::virtualMpuPort().readStatus(); }
    void writeCommand(std::uint8_t c) override { mpu::virtualMpuPort().writeCommand(c); }
    void setInterruptService(void (*s)()) override { mpu::virtualMpuPort().setInterruptService(s); }
    void maskLine() override { mpu::virtualMpuPort().maskLine(); }
    void unmaskLine() override { mpu::virtualMpuPort().unmaskLine(); }

    Bytes data;
    Bytes pending;
    std::vector<Bytes> requests;
    std::function<Bytes(const Bytes&)> answer;
    Bytes toHost;
};

InstrumentPort* instrument = nullptr;
int switchBoxes = 0;
std::vector<std::string> firstScreen;

void takeFirstScreen() {
    if (!firstScreen.empty()) return;
    for (int r = 0; r < 25; ++r) firstScreen.push_back(test::screenRowText(r));
}

class Librarian : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        mpu::clearMpuHandlers();
        platform::VirtualMpuOptions options;
        options.sendsMidiClock = false;
        platform::configureVirtualMpu(options);
        platform::resetVirtualMpu();
        instrument = &port;
        mpu::useMpuPort(port);
        ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
        ASSERT_TRUE(mpu::mpuInit());
        ASSERT_NE(test::startHeadlessScreen(), nullptr);
        screen::initMouse();
        ASSERT_EQ(screen::createMessageLine(), 1);
        switchBoxes = 0;
        firstScreen.clear();
        screen::setIdleHook(takeFirstScreen);
        setViewHooks({nullptr, nullptr, nullptr, [] { ++switchBoxes; }});
    }
    void TearDown() override {
        mpu::clearMpuHandlers();
        mpu::resetMpuDriver();
        mpu::useMpuPort(mpu::virtualMpuPort());
        platform::configureVirtualMpu({});
        instrument = nullptr;
        StateTest::TearDown();
    }
    static Bytes bank(int b) {
        auto d = sysx::bankData(b);
        return Bytes(d.begin(), d.end());
    }
    InstrumentPort port;
};

// The window opens, then the script's keys: the last one should leave.
void script(std::initializer_list<int> codes) {
    platform::scriptIdle(1);
    for (int c : codes) platform::scriptKey(c);
}

TEST_F(Librarian, RowsShowNumberNameBytesAndAuto) {
    ASSERT_TRUE(sysx::setBankData(1, Bytes{0xF0, 0x41, 0x10, 0xF7}));
    ASSERT_TRUE(sysx::setBankName(1, "A name far longer than twenty-five"));
    sysx::setAuto(1, true);
    script({'x'});
    sysexLibrarianWindow();
    ASSERT_FALSE(firstScreen.empty());
    // 72 columns from column 4, the list at window row 3, column 2.
    EXPECT_EQ(firstScreen[1].substr(6, 43), " Num Name                      Bytes Auto  ");
    EXPECT_EQ(firstScreen[3].substr(6, 43), "  0: -------------------------     0 no    ");
    EXPECT_EQ(firstScreen[4].substr(6, 43), "  1: A name far longer than tw     4 YES   ");
    EXPECT_NE(firstScreen[3].find("Send"), std::string::npos);
    EXPECT_FALSE(store::isWorkChanged());
}

// "/0 3/" with F0 43 20 FF F7: four requests with the counter in the fourth byte, each
// answered with a dump of its own, all kept in the bank in order.
TEST_F(Librarian, ACounterRangeSendsOneRequestPerValue) {
    sysx::installDumpMacros({{"Banks", {0xF0, 0x43, 0x20, 0xFF, 0xF7}, 0, 3}});
    port.answer = [](const Bytes& request) { return Bytes{0xF0, 0x43, 0x00, request[3], 0xF7}; };
    // Each request waits for a key of its own: with one key for the range, the second x
    // would close the window and leave keys unread.
    script({'r', keys::Down, keys::Return, 'x', 'x', 'x', 'x', keys::Escape});
    sysexLibrarianWindow();
    EXPECT_EQ(screen::keyWaiting(), 0);
    ASSERT_EQ(port.requests.size(), 4u);
    for (std::uint8_t c = 0; c < 4; ++c)
        EXPECT_EQ(port.requests[c], (Bytes{0xF0, 0x43, 0x20, c, 0xF7}));
    EXPECT_EQ(bank(0), (Bytes{0xF0, 0x43, 0x00, 0x00, 0xF7, 0xF0, 0x43, 0x00, 0x01, 0xF7,
                              0xF0, 0x43, 0x00, 0x02, 0xF7, 0xF0, 0x43, 0x00, 0x03, 0xF7}));
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_TRUE(test::capturedMessages().empty());
}

// F0 41 FC 10 FD F7 with the channel answer 3 goes out as F0 41 12 F7; only the channel is
// asked, as the macro has no patch byte.
TEST_F(Librarian, TheChannelQuestionFillsTheOrPair) {
    sysx::installDumpMacros({{"Or", {0xF0, 0x41, 0xFC, 0x10, 0xFD, 0xF7}, 0, 0}});
    port.answer = [](const Bytes&) { return Bytes{0xF0, 0x41, 0x01, 0xF7}; };
    script({'r', keys::Down, keys::Return, '3', keys::Return, 'k', 'x'});
    sysexLibrarianWindow();
    ASSERT_EQ(port.requests.size(), 1u);
    EXPECT_EQ(port.requests[0], (Bytes{0xF0, 0x41, 0x12, 0xF7}));
    EXPECT_EQ(bank(0), (Bytes{0xF0, 0x41, 0x01, 0xF7}));
}

TEST_F(Librarian, EscapeAtAQuestionCancelsAndLeavesTheSlotEmpty) {
    sysx::installDumpMacros({{"Both", {0xF0, 0x7E, 0xFD, 0x03, 0xFE, 0x00, 0xF7}, 0, 0}});
    const int handles = store::handlesInUse();
    script({'r', keys::Down, keys::Return, keys::Return, keys::Escape, 'x'});
    sysexLibrarianWindow();
    EXPECT_TRUE(port.requests.empty());
    EXPECT_TRUE(bank(0).empty());
    EXPECT_EQ(store::handlesInUse(), handles);
}

TEST_F(Librarian, EscapeInTheMacroListReceivesNothing) {
    script({'r', keys::Escape, 'x'});
    sysexLibrarianWindow();
    EXPECT_TRUE(bank(0).empty());
    EXPECT_EQ(sysx::sysexReceive.block, store::kNoHandle);
}

TEST_F(Librarian, ADumpTheInterfaceCouldNotHandOverIsDiscarded) {
    sysx::installDumpMacros({{"Huge", {0xF0, 0x01, 0xF7}, 0, 0}});
    port.answer = [](const Bytes&) {
        Bytes dump(70000, 0x11);
        dump.front() = 0xF0;
        dump.back() = 0xF7;
        return dump;
    };
    script({'r', keys::Down, keys::Return, 'k', 'x'});
    sysexLibrarianWindow();
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Discarding received data");
    EXPECT_EQ(test::capturedMessages()[0].detail, "Buffer overflowed");
    EXPECT_TRUE(bank(0).empty());
}

TEST_F(Librarian, ADumpCutShortIsDiscarded) {
    sysx::installDumpMacros({{"Cut", {0xF0, 0x01, 0xF7}, 0, 0}});
    port.toHost = {0xFF, 0xF0, 0x41, 0x10, 0x42, 0x12};
    script({'r', keys::Down, keys::Return, 'k', 'x'});
    sysexLibrarianWindow();
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Discarding received data");
    EXPECT_EQ(test::capturedMessages()[0].detail, "A complete SYSX message was not received");
    EXPECT_TRUE(bank(0).empty());
}

TEST_F(Librarian, ReceivingOverABankAsksFirst) {
    ASSERT_TRUE(sysx::setBankData(0, Bytes{0xF0, 0x05, 0xF7}));
    script({'r', 'n', 'x'});
    sysexLibrarianWindow();
    EXPECT_EQ(bank(0), (Bytes{0xF0, 0x05, 0xF7}));
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(Librarian, EditingAnEmptySlotStoresF0F7) {
    script({'e', keys::F10, 'y', 'x'});
    sysexLibrarianWindow();
    EXPECT_EQ(bank(0), (Bytes{0xF0, 0xF7}));
    EXPECT_TRUE(store::isWorkChanged());
}

// A bad word sends the user back to the notepad; the fixed text is then kept.
TEST_F(Librarian, ABadNumberGoesBackToTheNotepad) {
    script({keys::Down, 'e', 'z', 'z', keys::F10, 'y', keys::CtrlU, 'f', '0', ' ', '7', 'f', ' ',
            'f', '7', keys::F10, 'y', 'x'});
    sysexLibrarianWindow();
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "You entered a bad number I couldn't convert!");
    EXPECT_EQ(test::capturedMessages()[0].detail, "Press a key to return to notepad and fix it.");
    EXPECT_EQ(bank(1), (Bytes{0xF0, 0x7F, 0xF7}));
}

struct RefusalCase {
    const char* label;
    std::vector<int> typed;  // replaces the line "f0 f7"
    const char* main;
};
const RefusalCase kRefusals[] = {
    {"first byte", {'4', '1', ' ', 'f', '7'}, "The first byte is not 'f0'!"},
    {"last byte", {'f', '0', ' ', '4', '1'}, "The last byte is not 'f7'!"},
    {"three digits",
     {'f', '0', ' ', '0', '4', '1', ' ', 'f', '7'},
     "You entered a bad number I couldn't convert!"},
};

TEST_F(Librarian, TextThatIsNotAMessageIsRefusedAndNothingStored) {
    for (const RefusalCase& c : kRefusals) {
        test::resetCapturedMessages();
        platform::scriptIdle(1);
        platform::scriptKey('e');
        platform::scriptKey(keys::CtrlU);
        for (int k : c.typed) platform::scriptKey(k);
        // Refused, back in the notepad: leave it, and this time drop the changes.
        for (int k : {int(keys::F10), int('y'), int(keys::F10), int('n'), int('x')})
            platform::scriptKey(k);
        sysexLibrarianWindow();
        ASSERT_EQ(test::capturedMessages().size(), 1u) << c.label;
        EXPECT_EQ(test::capturedMessages()[0].main, c.main) << c.label;
        EXPECT_TRUE(bank(0).empty()) << c.label;
    }
}

TEST_F(Librarian, NameAutoEraseAndSwitchBox) {
    ASSERT_TRUE(sysx::setBankData(2, Bytes{0xF0, 0x05, 0xF7}));
    platform::scriptIdle(1);
    platform::scriptKey(keys::Down);
    platform::scriptKey(keys::Down);
    platform::scriptKey('n');
    platform::scriptKeys("  Strings  ");
    platform::scriptKey(keys::Return);
    platform::scriptKey('a');
    platform::scriptKey(keys::CtrlW);
    platform::scriptKey('x');
    sysexLibrarianWindow();
    EXPECT_EQ(sysx::bankName(2), "Strings");
    EXPECT_TRUE(sysx::isAuto(2));
    EXPECT_EQ(switchBoxes, 1);
    EXPECT_EQ(librarianWindow.lastBank, 2);

    // The window starts on the bank used last; Delete asks first.
    script({keys::Del, 'y', 'x'});
    sysexLibrarianWindow();
    EXPECT_TRUE(bank(2).empty());
    EXPECT_EQ(sysx::bankName(2), "");
    EXPECT_FALSE(sysx::isAuto(2));
}

// 30,000 bytes make about 92,000 characters of text, more than the notepad may take.
TEST_F(Librarian, ABankTooLargeForItsTextIsNotEdited) {
    Bytes big(30000, 0x01);
    big.front() = 0xF0;
    big.back() = 0xF7;
    ASSERT_TRUE(sysx::setBankData(0, big));
    script({'e', 'x'});
    sysexLibrarianWindow();
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].main, "Not enough memory");
    EXPECT_EQ(bank(0), big);
    EXPECT_FALSE(store::isWorkChanged());
}

TEST_F(Librarian, SendingAnEmptySlotBeeps) {
    const int writes = static_cast<int>(port.data.size());
    const int bells = platform::bellCount();
    script({'s', 'x'});
    sysexLibrarianWindow();
    EXPECT_EQ(static_cast<int>(port.data.size()), writes);
    EXPECT_EQ(platform::bellCount(), bells + 1);
}

}  // namespace
}  // namespace tram::views
