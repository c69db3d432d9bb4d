#pragma once

#include <QString>

#include <functional>
#include <optional>

// One progress report to the caller of a send: a message id it may see echoed, or an upload progress.
struct ImMediaSendUpdate final {
    std::optional<QString> messageId; // a creation id, the SDK's local id or its message id
    std::optional<int> progress; // percent, as the SDK reports it

    friend bool operator==(const ImMediaSendUpdate &, const ImMediaSendUpdate &) = default;
};

using ImMediaSendUpdateCallback = std::function<void(const ImMediaSendUpdate &)>;
