/*
 * Labels the calling thread through pthreads.
 */
#include "platform/thread_name.h"

#include <cstring>

#include <pthread.h>

namespace tram::platform {

void nameThisThread(const char* name) {
    // Zero-filled, so even a cut name stays terminated.
    char cut[16] = {};
    std::strncpy(cut, name, sizeof cut - 1);
    pthread_setname_np(pthread_self(), cut);
}

}  // namespace tram::platform
