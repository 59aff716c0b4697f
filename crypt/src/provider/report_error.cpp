// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostic sink. Callers hand it fixed messages only, never a password or a text.
#include <quendavir/crypt.h>
#include <quendavir/legacy.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace quendavir {
namespace {

std::mutex sinkMutex;
std::function<void(std::string_view)> customSink;

// The default sink: standard error, when QUENDAVIR_TRACE is set.
void traceError(std::string_view message) {
    static const bool tracing = std::getenv("QUENDAVIR_TRACE") != nullptr;
    if (tracing) std::fprintf(stderr, "quendavir: %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace

void ReportError(std::string_view message) {
    std::lock_guard lock(sinkMutex);
    if (customSink)
        customSink(message);
    else
        traceError(message);
}

void SetErrorSink(std::function<void(std::string_view)> sink) {
    std::lock_guard lock(sinkMutex);
    customSink = std::move(sink);
}

}  // namespace quendavir
