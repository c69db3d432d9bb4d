#pragma once

#include <exception>

// The server refused this account its private membership, purchase or order data: an ApiException of type
// unauthorized, or with HTTP status 401, 403 or 404, or with business code 40101, 40102, 40301 or 40401.
// Anything else (and no error) is not a denial.
[[nodiscard]] bool isMembershipAccessDenial(const std::exception_ptr &error);
