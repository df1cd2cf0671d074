#include "platform/state_reset.h"

#include <algorithm>
#include <vector>

namespace tram {

namespace {
struct Entry {
    int order;
    ResetFunction reset;
};
// A function-local static, so registrations from other files' static
// initialisers never meet an unconstructed vector.
std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}
}  // namespace

ResetRegistration::ResetRegistration(int order, ResetFunction reset) {
    entries().push_back({order, reset});
}

void resetAllState() {
    auto list = entries();
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& e : list) e.reset();
}

}  // namespace tram
