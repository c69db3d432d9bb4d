#pragma once

#include <QString>

#include <exception>

// The log summary of a failed conversation-list load: "error=ImClientException, sdkCode=<code or null>,
// kind=ImFailureKind.<kind>" for a chat failure, else "error=" and the failure's type name. Never the message.
[[nodiscard]] QString imConversationLoadFailureSummary(std::exception_ptr failure);
