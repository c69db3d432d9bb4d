#pragma once

#include "models/chat/chat_share_reference.h"
#include "models/im/im_content_share.h"
#include "viewmodels/messages/chat_share_preview_view_model.h"

#include <QString>

#include <optional>

// What a share card shows, from the message's own share metadata or, without a preview in it, the preview
// fetched for the link's token.
struct ChatSharePreviewCardContent final {
    QString title;
    QString subtitle;
    QString footer;
    QString thumbnailUrl; // empty: no thumbnail

    // The fetched preview as the card sees it (its holder's state).
    using Fetched = ChatSharePreviewFetch;

    // Whether the card asks for a fetched preview at all: only when the metadata carries none.
    [[nodiscard]] static bool needsFetch(const std::optional<ImContentShare> &share);
    [[nodiscard]] static ChatSharePreviewCardContent resolve(
        const std::optional<ImContentShare> &share, const Fetched &fetched);
    // "帖子", "UP 主", "社区", else "分享".
    [[nodiscard]] static QString label(const QString &type);

    friend bool operator==(const ChatSharePreviewCardContent &, const ChatSharePreviewCardContent &) = default;
};
