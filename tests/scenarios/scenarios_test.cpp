// Runs every case directory under tests/scenarios as its own test, named
// <area>/<case>, and checks the key notation's name table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/key_codes.h"
#include "support/scenario.h"
#include "support/test_state.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

class ScenarioCase : public StateTest {
  public:
    explicit ScenarioCase(fs::path dir) : dir_(std::move(dir)) {}
    void TestBody() override { runScenarioCase(dir_); }

  private:
    fs::path dir_;
};

// Must stay above kRegistered: dynamic initialisation within one source file follows the order of
// definition, and the registering lambda reads this path.
const fs::path kRoot = fs::path(TRAM_SOURCE_DIR) / "tests" / "scenarios";

// Registered before main runs, so ctest discovers one test per case.
const bool kRegistered = [] {
    // Each factory captures its directory by value because it is called only when the test runs,
    // long after this loop has ended. It returns StateTest* since the tests of one suite must
    // share a fixture class.
    for (const auto& dir : scenarioCases(kRoot)) {
        // The generic form separates with forward slashes on every platform, so test names do not
        // vary.
        const std::string name = fs::relative(dir, kRoot).generic_string();
        ::testing::RegisterTest("Scenario", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [dir]() -> StateTest* { return new ScenarioCase(dir); });
    }
    return true;
}();

TEST(KeyNotation, EveryNamedKeyRoundTrips) {
    for (int code : namedKeyCodes()) {
        const std::string name = keyName(code);
        auto parsed = parseKeyNotation(name);
        ASSERT_TRUE(parsed.has_value()) << name;
        ASSERT_EQ(parsed->size(), 1u) << name;
        EXPECT_EQ((*parsed)[0].code, code) << name;
        EXPECT_EQ(formatKeyNotation(*parsed), name);
    }
}

TEST(KeyNotation, NamesAreUnique) {
    // Sorting brings equal codes together; adjacent_find compares neighbours only.
    auto codes = namedKeyCodes();
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
}

TEST(KeyNotation, ReadsMouseIdleAndSnapTokens) {
    // Seven items: the line feed between <lt> and the first click adds none. An idle item keeps
    // its count in code, hence 4 at index 4.
    auto items = parseKeyNotation("a<lt>\n<click 3,40><dclick 5,6><idle 4><snap><f5>");
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 7u);
    EXPECT_EQ((*items)[1].code, '<');
    EXPECT_EQ((*items)[2].kind, ScriptItem::Kind::Click);
    EXPECT_EQ((*items)[2].row, 3);
    EXPECT_EQ((*items)[2].column, 40);
    EXPECT_EQ((*items)[4].code, 4);
    EXPECT_EQ((*items)[6].code, 319);
    EXPECT_EQ(formatKeyNotation(*items), "a<lt><click 3,40><dclick 5,6><idle 4><snap><f5>");
    // One bad token refuses the whole text: an unknown name, a click without its column, an
    // unclosed bracket.
    EXPECT_FALSE(parseKeyNotation("<nosuchkey>").has_value());
    EXPECT_FALSE(parseKeyNotation("<click 3>").has_value());
    EXPECT_FALSE(parseKeyNotation("<f5").has_value());
}

TEST(KeyNotation, RightButtonAndModifierPressesRoundTrip) {
    const std::string text = "<rpress 4,10><rrelease 4,11><apress 5,6><cpress 7,8>";
    auto items = parseKeyNotation(text);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 4u);
    // Button 1 is the right one, on the press and on the release alike.
    EXPECT_EQ((*items)[0].button, 1);
    EXPECT_EQ((*items)[1].kind, ScriptItem::Kind::Release);
    EXPECT_EQ((*items)[1].button, 1);
    EXPECT_EQ((*items)[2].modifiers, platform::kModAlt);
    EXPECT_EQ((*items)[3].modifiers, platform::kModCtrl);
    EXPECT_EQ(formatKeyNotation(*items), text);
}

}  // namespace
}  // namespace tram::test
