#pragma once

#include <exception>

// How the page cache reads the failure of a fetch: the error kinds decide whether a cached copy stays on
// screen (the data may still be right) or goes (the server refused it).
namespace PageCacheFailure {

enum class Kind {
    Ignored, // cancelled: the work was superseded, nothing to record
    Definitive, // the data is gone or refused: drop the copies
    Transient, // network, time-out or server trouble (or not an ApiException): keep the copy, mark it old
};

[[nodiscard]] Kind classify(std::exception_ptr error);

// The cancelled ApiException "账号已切换" of a load whose account changed while it waited.
[[nodiscard]] std::exception_ptr accountSwitched();

} // namespace PageCacheFailure
