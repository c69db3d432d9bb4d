#pragma once

#include "utils/client_error.h"

#include <exception>
#include <functional>

// Which start-up failures mean "stored data that cannot be read": only those unlock the gate's reset
// action ("重新登录"). The stored session's and the legal records' own format errors and unreadable JSON are
// known here; any other start-up step whose failure must count the same (a permanent refusal of the start-up
// consent upload, say) adds its matcher once at start-up.
class StartupFormatErrors final {
public:
    using Matcher = std::function<bool(const std::exception_ptr &)>;

    StartupFormatErrors() = delete;

    [[nodiscard]] static bool matches(const std::exception_ptr &error);
    static void addMatcher(Matcher matcher);

    // A matcher for one exception type (and what derives from it).
    template<class E> static void add()
    {
        addMatcher([](const std::exception_ptr &error) { return errorIs<E>(error); });
    }
};
