#pragma once

#include <stdexcept>

// The cryptographic library failed (no entropy, an internal OpenSSL error). Misuse by the caller,
// such as a key of the wrong length, throws std::invalid_argument instead.
class CryptoError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
