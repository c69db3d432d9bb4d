/*
 * Turns the elements of an SDK message into a message kind, a display text and at most one media
 * content. elementContent picks the element and hands it to a reader for images, voice or files,
 * or to the text functions for group tips and reports. Group tips are first tried as a management
 * notice and otherwise get a fixed text by type. The functions keep no state besides constant
 * lookup tables, and they mostly answer missing fields with an empty optional or a fallback text.
 */
#include "services/im/tencent_im_content.h"

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_message.h"
#include "utils/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Values up to and including this one are read as seconds. Multiplied by 1000 it gives 10^15, so
// the conversion can neither overflow nor pass the millisecond limit below.
constexpr qint64 kImLargestSecondsTimestamp = 1'000'000'000'000;
// 100,000,000 days of 86,400,000 ms each.
constexpr qint64 kImLargestTimestampMillis = 8'640'000'000'000'000;

// A negative size or dimension is treated as unknown rather than passed on.
std::optional<qint64> contentNonNegative(std::optional<qint64> value)
{
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

// One prefix covers http and https. The test is case-sensitive and looks at the first character,
// so the text must be trimmed beforehand.
bool isHttpLocation(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1String("http"));
}

// The order of the candidates is their priority. The result is trimmed, and it is empty when every
// candidate is blank.
QString firstNonEmptyLocation(std::initializer_list<const QString *> candidates)
{
    for (const QString *candidate : candidates) {
        const QString trimmed = Text::trim(*candidate);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

// Sorts the usable images by area and takes the largest as the main picture and the smallest as
// the thumbnail. For areas 20,000 (200x100), 500,000 (1000x500) and 0 (size unknown), the 1000x500
// image becomes the main one and the one of unknown size the thumbnail.
std::optional<ImImageContent> sdkImageContent(const ImSdkImageElem &element)
{
    struct Candidate {
        QString url;
        std::optional<qint64> width;
        std::optional<qint64> height;
        qint64 area = 0;
    };
    QList<Candidate> candidates;
    for (const ImSdkImage &image : element.imageList) {
        const QString url = Text::trim(image.url);
        if (!isHttpLocation(url))
            continue;
        const std::optional<qint64> width = contentNonNegative(image.width);
        const std::optional<qint64> height = contentNonNegative(image.height);
        qint64 area = 0;
        // Both factors are non-negative here, so an overflow can only mean a huge image. It is
        // capped at the maximum and sorts first instead of wrapping to a wrong area.
        if (__builtin_mul_overflow(width.value_or(0), height.value_or(0), &area))
            area = std::numeric_limits<qint64>::max();
        candidates.append({ url, width, height, area });
    }
    // With no usable image the element's own path serves, but only if it is a web location; a
    // local path gives no image content, though the message still counts as an image.
    if (candidates.isEmpty()) {
        const QString path = Text::trim(element.path);
        if (!isHttpLocation(path))
            return std::nullopt;
        return ImImageContent { path, std::nullopt, std::nullopt, std::nullopt };
    }
    // Stable, so images of equal area keep the SDK's order. If no sizes are known, the first
    // listed is the main picture and the last the thumbnail.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.area > b.area; });
    ImImageContent content { candidates.first().url, std::nullopt, candidates.first().width,
        candidates.first().height };
    // Comparing URLs also covers a single candidate, which gets no thumbnail.
    if (candidates.last().url != content.url)
        content.thumbnailUrl = candidates.last().url;
    return content;
}

// The web URL and the local path are filled independently, so a voice message can carry both, one
// or neither.
ImVoiceContent sdkVoiceContent(const ImSdkSoundElem &element)
{
    ImVoiceContent content;
    content.durationSeconds = element.duration.value_or(0);
    const QString url = Text::trim(element.url);
    if (isHttpLocation(url))
        content.url = url;
    const QString local = firstNonEmptyLocation({ &element.localUrl, &element.path });
    if (!local.isEmpty())
        content.localPath = local;
    content.sizeBytes = contentNonNegative(element.dataSize);
    return content;
}

// Unlike voice, only one location is kept: the first non-blank of url, localUrl and path. Its
// prefix, not the field it came from, decides whether it is stored as a URL or as a local path.
ImFileContent sdkFileContent(const ImSdkFileElem &element)
{
    ImFileContent content;
    const QString location = firstNonEmptyLocation({ &element.url, &element.localUrl, &element.path });
    if (isHttpLocation(location))
        content.url = location;
    else if (!location.isEmpty())
        content.localPath = location;
    const QString name = Text::trim(element.fileName);
    content.name = name.isEmpty() ? QStringLiteral("未命名文件") : name;
    content.sizeBytes = element.fileSize.value_or(0);
    return content;
}

// An id given by the caller wins over the member's. The member may be null; the name then comes
// from the fallback, which otherwise serves only when both nickname and name card are blank.
ImGroupNoticePerson managementNoticePerson(const QString &givenId, const ImSdkGroupMemberInfo *member, const QString &fallback)
{
    ImGroupNoticePerson person;
    person.imUserId = !givenId.isEmpty() ? givenId : member ? member->userId : QString();
    const QString nickname = member ? Text::trim(member->nickName) : QString();
    const QString nameCard = member ? Text::trim(member->nameCard) : QString();
    person.nickname = !nickname.isEmpty() ? nickname : !nameCard.isEmpty() ? nameCard : fallback;
    return person;
}

// An entry with none of these fields names nobody. Left in, it would show up as an extra target
// under the fallback name.
bool isEmptyTipsMember(const ImSdkGroupMemberInfo &member)
{
    return member.userId.isEmpty() && member.nickName.isEmpty() && member.nameCard.isEmpty()
        && member.faceUrl.isEmpty();
}

// Types outside the table, including the 0 that groupTipsText passes for missing tips, get the
// general text.
QString groupTipsTextByType(int type)
{
    static const QHash<int, QString> texts {
        { 1, QStringLiteral("新成员加入群聊") },
        { 2, QStringLiteral("新成员加入群聊") },
        { 3, QStringLiteral("有成员退出群聊") },
        { 4, QStringLiteral("有成员被移出群聊") },
        { 5, QStringLiteral("已设置群管理员") },
        { 6, QStringLiteral("已取消群管理员") },
        { 7, QStringLiteral("群资料已更新") },
        { 8, QStringLiteral("群成员资料已更新") },
        { 9, QStringLiteral("群话题已更新") },
        { 10, QStringLiteral("已置顶一条群消息") },
        { 11, QStringLiteral("已取消置顶群消息") },
    };
    return texts.value(type, QStringLiteral("群聊动态"));
}

} // namespace

namespace TencentImContent {

// The order of the tests decides when several elements are present. Blank text does not count, so
// a message with text "  " and an image is shown as an image.
Content elementContent(const ImSdkMessage &message)
{
    if (message.textElem && !Text::isBlank(message.textElem->text))
        return { ImMessageKind::Text, Text::trim(message.textElem->text), {}, {}, {} };
    if (message.imageElem)
        return { ImMessageKind::Image, QStringLiteral("[图片]"), sdkImageContent(*message.imageElem), {}, {} };
    if (message.soundElem)
        return { ImMessageKind::Voice, QStringLiteral("[语音]"), {}, sdkVoiceContent(*message.soundElem), {} };
    if (message.fileElem)
        return { ImMessageKind::File, QStringLiteral("[文件]"), {}, {}, sdkFileContent(*message.fileElem) };
    if (message.elemType == static_cast<int>(ImSdkElemType::GroupTips))
        return { ImMessageKind::System, groupTipsText(message.groupTipsElem), {}, {}, {} };
    if (message.elemType == static_cast<int>(ImSdkElemType::GroupReport)) {
        // A report without its element is still a system message; it gets the general report text.
        const std::optional<int> type = message.groupReportElem ? message.groupReportElem->reportType : std::nullopt;
        return { ImMessageKind::System, groupReportText(type), {}, {}, {} };
    }
    return { ImMessageKind::Unsupported, kUnsupportedText, {}, {}, {} };
}

std::optional<ImGroupManagementNotice> managementNotice(const ImSdkGroupTipsElem &tips)
{
    // These pointers refer into tips and are used only during this call; the notice receives
    // copies of the strings.
    const ImSdkGroupMemberInfo *operatorMember = tips.opMember ? &*tips.opMember : nullptr;
    QList<const ImSdkGroupMemberInfo *> members;
    for (const ImSdkGroupMemberInfo &member : tips.memberList) {
        if (!isEmptyTipsMember(member))
            members.append(&member);
    }

    ImGroupManagementNotice notice;
    notice.actor = managementNoticePerson(QString(), operatorMember, QStringLiteral("群主"));
    if (tips.type == static_cast<int>(ImSdkGroupTipsType::SetAdmin)
        || tips.type == static_cast<int>(ImSdkGroupTipsType::CancelAdmin)) {
        // The kind names the role the targets hold after the change, not the action taken.
        notice.kind = tips.type == static_cast<int>(ImSdkGroupTipsType::SetAdmin) ? QStringLiteral("admin")
                                                                                   : QStringLiteral("member");
        for (const ImSdkGroupMemberInfo *member : members)
            notice.targets.append(managementNoticePerson(QString(), member, QStringLiteral("群成员")));
        // Guarantees at least one target, so the label has someone to name even when the tips list
        // no usable member.
        if (notice.targets.isEmpty())
            notice.targets.append({ QString(), QStringLiteral("群成员") });
        return notice;
    }
    if (tips.type == static_cast<int>(ImSdkGroupTipsType::GroupInfoChange)) {
        // The first owner change settles the notice; other kinds of group change are passed over.
        for (const ImSdkGroupChangeInfo &change : tips.groupChangeInfoList) {
            if (change.type != kImSdkGroupChangeOwner)
                continue;
            // The change value is the new owner's user id. The member list only adds the name, so
            // an owner who is not listed still yields a notice, named by the fallback.
            const auto newOwner = std::find_if(members.cbegin(), members.cend(),
                [&](const ImSdkGroupMemberInfo *member) { return member->userId == change.value; });
            notice.kind = QStringLiteral("transfer");
            notice.targets.append(
                managementNoticePerson(change.value, newOwner != members.cend() ? *newOwner : nullptr, QStringLiteral("新群主")));
            return notice;
        }
    }
    return std::nullopt;
}

QString groupTipsText(const std::optional<ImSdkGroupTipsElem> &tips)
{
    if (!tips)
        return groupTipsTextByType(0);
    if (const std::optional<ImGroupManagementNotice> notice = managementNotice(*tips))
        return notice->label([](const QString &, const QString &nickname) { return nickname; });
    return groupTipsTextByType(tips->type);
}

QString groupReportText(std::optional<int> reportType)
{
    static const QHash<int, QString> texts {
        { 1, QStringLiteral("收到新的入群申请") },
        { 2, QStringLiteral("入群申请已通过") },
        { 3, QStringLiteral("入群申请已拒绝") },
        { 4, QStringLiteral("你已被移出群聊") },
        { 5, QStringLiteral("群聊已解散") },
        { 7, QStringLiteral("你已被邀请加入群聊") },
        { 9, QStringLiteral("你已被设为群管理员") },
        { 10, QStringLiteral("你的群管理员身份已取消") },
        { 12, QStringLiteral("收到群聊邀请") },
        { 13, QStringLiteral("群聊邀请已通过") },
        { 14, QStringLiteral("群聊邀请已拒绝") },
        { 16, QStringLiteral("群系统通知") },
        { 17, QStringLiteral("你已被禁言") },
        { 18, QStringLiteral("群话题已创建") },
        { 19, QStringLiteral("群话题已删除") },
        { 22, QStringLiteral("你已被禁止加入群聊") },
        { 23, QStringLiteral("你已被解除入群限制") },
        { 24, QStringLiteral("收到待审核的群聊邀请") },
    };
    return reportType ? texts.value(*reportType, QStringLiteral("群系统通知")) : QStringLiteral("群系统通知");
}

// A missing type is not hidden. Within 1 to 24, the hidden codes are exactly those without a text
// in groupReportText, so a code taken out of this set also needs a text there.
bool isHiddenGroupReport(std::optional<int> reportType)
{
    static const QSet<int> hidden { 6, 8, 11, 15, 20, 21 };
    return reportType && hidden.contains(*reportType);
}

// For sender "u1", own message and a screenshot, the result is "旧版设备提醒：你（u1） 截取了本群聊天画面". The event
// texts bring their own leading space.
QString legacyCaptureText(ImGroupCaptureEventType event, const QString &senderId, bool isMine)
{
    QString name = Text::trim(senderId);
    if (name.isEmpty())
        name = QStringLiteral("未知发送者");
    if (isMine)
        name = QStringLiteral("你（") + name + QStringLiteral("）");
    QString what;
    switch (event) {
    case ImGroupCaptureEventType::Screenshot:
        what = QStringLiteral(" 截取了本群聊天画面");
        break;
    case ImGroupCaptureEventType::RecordingStarted:
        what = QStringLiteral(" 的设备曾报告录屏开始");
        break;
    case ImGroupCaptureEventType::RecordingStopped:
        what = QStringLiteral(" 的设备曾报告录屏结束");
        break;
    }
    return QStringLiteral("旧版设备提醒：") + name + what;
}

// For example, 1,700,000,000 is taken as seconds and becomes 1,700,000,000,000 ms, while an input
// of 1,700,000,000,000 is above the seconds limit and is kept as it is. The upper check can
// therefore only reject values given in milliseconds.
std::optional<Instant> timestampToInstant(std::optional<qint64> value)
{
    if (!value || *value <= 0)
        return std::nullopt;
    const qint64 millis = *value <= kImLargestSecondsTimestamp ? *value * 1000 : *value;
    if (millis > kImLargestTimestampMillis)
        return std::nullopt;
    return Instant::fromMillis(millis);
}

} // namespace TencentImContent
