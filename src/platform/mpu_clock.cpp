#include "platform/mpu_clock.h"

#include <chrono>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace tram::platform {

namespace {
// A real-time thread may use this much CPU without blocking before the system stops it.
constexpr rlim_t kRealtimeBudgetMicros = 200000;
}  // namespace

bool promoteToRealtime(int priority) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kRealtimeBudgetMicros)) {
        limit.rlim_cur = kRealtimeBudgetMicros;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < limit.rlim_cur)
            limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_RTTIME, &limit);
    }
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

std::int64_t clockMicros() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace tram::platform
