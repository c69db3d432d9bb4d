#pragma once

#include <stdexcept>

// A JSON text that does not parse, or a record with a missing or mistyped field. The English message
// names the field; it is for logs and never shown to users.
class JsonFormatError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
