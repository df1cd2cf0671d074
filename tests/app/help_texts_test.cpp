// The help file the build ships, read with the program's own reader: every
// topic the program can push has a text, and every text reads as the help
// window needs it (pages that fit, paired highlights, related topics that
// resolve).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "screen/help_file.h"
#include "screen/help_topics.h"
#include "screen/help_window.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

class ShippedHelp : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path path = fs::path(TRAM_BINARY_DIR) / screen::kHelpFileName;
        ASSERT_TRUE(fs::exists(path)) << path << " is not built";
        file_ = std::make_unique<screen::FileHelpSource>(path);
        ASSERT_TRUE(file_->isOpen());
        auto tables = screen::readHelpTables(*file_);
        ASSERT_TRUE(tables) << "the shipped help file's tables do not read";
        tables_ = std::move(*tables);
    }
    bool resolves(std::string_view name) const {
        return screen::findHelpTopic(tables_, screen::normalisedTopicName(name)).has_value();
    }
    std::unique_ptr<screen::FileHelpSource> file_;
    screen::HelpTables tables_;
};

// What the menu hook pushes: the title alone while nothing is highlighted,
// else the title, a space and the item text.
std::vector<std::string> menuTopics() {
    std::vector<std::string> topics;
    for (const MenuTitle& t : kMenuTitles) topics.emplace_back(t.title);
    for (const Command& c : commandTable())
        if (c.run != nullptr)
            topics.push_back(std::string(kMenuTitles[static_cast<std::size_t>(c.menu)].title) +
                             " " + std::string(c.text));
    return topics;
}

TEST_F(ShippedHelp, EveryTopicTheProgramPushesHasAText) {
    for (std::string_view fixed : screen::kFixedHelpTopics) EXPECT_TRUE(resolves(fixed)) << fixed;
    const std::vector<std::string> topics = menuTopics();
    EXPECT_GT(topics.size(), 80u);  // the walk itself found the rows
    for (const std::string& topic : topics) EXPECT_TRUE(resolves(topic)) << topic;
}

// One topic's text as the window reads it: pages of lines, then the names.
struct ReadTopic {
    std::vector<std::vector<std::string>> pages{{}};
    std::vector<std::string> related;
    int bars = 0;
    bool hasTilde = false;
};

ReadTopic readTopic(screen::HelpByteSource& source, screen::HelpTextSpan span) {
    screen::HelpTextReader reader(source, span);
    ReadTopic t;
    std::string line;
    while (std::optional<std::uint8_t> c = reader.next()) {
        if (*c == '~') {
            t.hasTilde = true;
            t.related = screen::readRelatedNames(reader);
            break;
        }
        if (*c == '\f') {
            t.pages.emplace_back();
        } else if (*c == '\n') {
            t.pages.back().push_back(line);
            line.clear();
        } else if (*c == '|') {
            ++t.bars;
        } else if (*c != '\r') {
            line += static_cast<char>(*c);
        }
    }
    return t;
}

TEST_F(ShippedHelp, EveryTopicAndPageReadsWithTheProgramsReader) {
    ASSERT_GT(tables_.topics.size(), 80u);
    for (std::size_t k = 0; k < tables_.topics.size(); ++k) {
        const ReadTopic t = readTopic(*file_, tables_.topics[k]);
        EXPECT_TRUE(t.hasTilde) << "topic " << k;
        EXPECT_EQ(t.bars % 2, 0) << "topic " << k;
        EXPECT_LE(t.related.size(), 15u) << "topic " << k;
        for (const auto& page : t.pages) {
            EXPECT_FALSE(page.empty()) << "topic " << k << ": an empty page";
            EXPECT_LE(page.size(), 18u) << "topic " << k;
            for (const std::string& l : page)
                EXPECT_LE(l.size(), 68u) << "topic " << k << ": " << l;
        }
        for (const std::string& name : t.related)
            EXPECT_TRUE(resolves(name)) << "topic " << k << " offers " << name;
    }
}

// Each topic number is reached from the index, and every index entry reads.
TEST_F(ShippedHelp, TopicNumbersAreDenseFromZero) {
    std::set<int> reached;
    for (int e = 0; e < tables_.entryCount(); ++e) {
        const auto* name = reinterpret_cast<const char*>(tables_.index.data() + 36 * e);
        const std::optional<int> k = screen::findHelpTopic(tables_, name);
        ASSERT_TRUE(k) << name;
        reached.insert(*k);
    }
    EXPECT_EQ(static_cast<std::size_t>(reached.size()), tables_.topics.size());
    EXPECT_EQ(*reached.begin(), 0);
}

}  // namespace
}  // namespace tram::app
