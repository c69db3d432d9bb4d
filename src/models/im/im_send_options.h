#pragma once

#include "models/im/im_content_share.h"
#include "models/im/im_mention_entity.h"
#include "models/im/im_reply_reference.h"

#include <QList>

#include <optional>

// The extras of a text send, carried in the message metadata.
struct ImSendOptions final {
    std::optional<ImReplyReference> replyTo;
    std::optional<ImContentShare> share;
    QList<ImMentionEntity> mentions;

    friend bool operator==(const ImSendOptions &, const ImSendOptions &) = default;
};
