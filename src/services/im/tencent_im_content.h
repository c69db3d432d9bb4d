#pragma once

#include "models/im/im_enums.h"
#include "models/im/im_group_notices.h"
#include "models/im/im_message_contents.h"
#include "utils/instant.h"

#include <QString>

#include <optional>

struct ImSdkGroupTipsElem;
struct ImSdkMessage;

// The chat mapper's readers of one SDK message's elements: what kind of message it shows, its display text and
// media, and the texts of group tips and group reports.
namespace TencentImContent {

struct Content {
    ImMessageKind kind = ImMessageKind::Unsupported;
    QString text;
    std::optional<ImImageContent> image;
    std::optional<ImVoiceContent> voice;
    std::optional<ImFileContent> file;
};

inline const QString kUnsupportedText = QStringLiteral("[暂不支持的消息类型]");

// The first element the message carries, tested as text (not blank), image, sound, file, group tips, group
// report; anything else is unsupported.
[[nodiscard]] Content elementContent(const ImSdkMessage &message);

// Administrators set or removed, or the owner changed; none for any other tips.
[[nodiscard]] std::optional<ImGroupManagementNotice> managementNotice(const ImSdkGroupTipsElem &tips);
// The management notice's label with everyone named by nickname, else a text by tips type.
[[nodiscard]] QString groupTipsText(const std::optional<ImSdkGroupTipsElem> &tips);
[[nodiscard]] QString groupReportText(std::optional<int> reportType);
// The group reports that are never shown.
[[nodiscard]] bool isHiddenGroupReport(std::optional<int> reportType);

// "旧版设备提醒：" and what an older device reported.
[[nodiscard]] QString legacyCaptureText(ImGroupCaptureEventType event, const QString &senderId, bool isMine);

// A send time in seconds (up to 10^12) or milliseconds; none unless above 0 and at most 8.64e15 ms.
[[nodiscard]] std::optional<Instant> timestampToInstant(std::optional<qint64> value);

} // namespace TencentImContent
