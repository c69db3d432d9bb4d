#pragma once

#include "models/im/im_failure_kind.h"

#include <QString>

#include <exception>
#include <typeinfo>

// The log summary of a failed conversation-list load: "error=ImClientException, sdkCode=<code or null>,
// kind=ImFailureKind.<kind>" for a chat failure, else "error=" and the failure's type name. Never the message.
[[nodiscard]] QString imConversationLoadFailureSummary(std::exception_ptr failure);

// The failure kind as the chat logs name it: "transient", "credentialExpired", "configuration", "accountRejected"
// or "unknown".
[[nodiscard]] QString imFailureKindName(ImFailureKind kind);
// The demangled name of a failure's type, as the chat logs name it.
[[nodiscard]] QString imFailureTypeName(const std::type_info &type);
