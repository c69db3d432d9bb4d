#pragma once

#include "models/chat/chat_link_open_result.h"

#include <QString>

#include <optional>

// The toast for an opening's result; none for opened and ignored.
[[nodiscard]] std::optional<QString> chatLinkOpenResultMessage(ChatLinkOpenResult result);
