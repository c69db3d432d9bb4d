#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

// The store environment in which membership prices and status are shown. This desktop build has no store
// receipt to prove another one, so the answer is always "production"; the wait limit exists for builds that ask.
namespace MembershipDisplayEnvironment {

[[nodiscard]] QCoro::Task<QString> load(std::chrono::milliseconds waitLimit = std::chrono::seconds(1));

} // namespace MembershipDisplayEnvironment
