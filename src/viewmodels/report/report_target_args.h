#pragma once

#include "api/report/im_message_report_snapshot.h"

#include <QString>

#include <optional>

// What a screen reports: a post, comment or community by id, or a chat message by its snapshot.
struct ReportTargetArgs final {
    QString targetType; // "post", "comment", "community" or "im_message"
    std::optional<qint64> targetId; // absent for a message
    std::optional<ImMessageReportSnapshot> message;
    QString title; // "举报帖子", "举报评论", "举报社区", "举报消息"
};
