/*
 * Checks that exit handlers run in the reverse of their registration order, and that a second run
 * calls none of them again.
 */
#include "platform/exit_handlers.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_state.h"

namespace tram {
namespace {

std::vector<int> order;
void first() {
    order.push_back(1);
}
void second() {
    order.push_back(2);
}
void third() {
    order.push_back(3);
}

class ExitHandlers : public test::StateTest {};

TEST_F(ExitHandlers, RunNewestFirstAndOnlyOnce) {
    order.clear();
    registerExitHandler(first);
    registerExitHandler(second);
    registerExitHandler(third);
    runExitHandlers();
    // A handler called twice would leave extra numbers in the list.
    runExitHandlers();
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

}  // namespace
}  // namespace tram
