#pragma once

#include <stdexcept>

// A decoded value that has the wrong shape for what a decoder builds from it. Kept apart from
// JsonFormatError because callers report the two differently.
class JsonTypeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
