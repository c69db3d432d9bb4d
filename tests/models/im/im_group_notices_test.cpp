/*
 * Checks the Chinese label texts that capture and management notices build from their type and the
 * names of the people involved.
 */
#include "models/im/im_group_notices.h"

#include <gtest/gtest.h>

namespace {

TEST(ImGroupNoticesTest, CaptureLabelsByTypeAndName)
{
    // Four types share two texts: a possible screenshot reads like a certain one, and
    // capture_visible reads like a recording.
    const std::pair<const char *, const char *> rows[] = {
        { "screenshot", "小林 正在截屏" },
        { "screenshot_possible", "小林 正在截屏" },
        { "recording_visible", "小林 正在录屏中" },
        { "capture_visible", "小林 正在录屏中" },
    };
    for (const auto &[type, label] : rows) {
        const ImGroupCaptureNotice notice { "e1", "1001", "小林", type };
        EXPECT_EQ(notice.label(), QString::fromUtf8(label)) << type;
    }
    const ImGroupCaptureNotice notice { "e1", "1001", "小林", "screenshot" };
    EXPECT_EQ(notice.label(QStringLiteral("林老师")), QStringLiteral("林老师 正在截屏"));
}

TEST(ImGroupNoticesTest, ManagementLabelsNameEveryoneThroughTheGivenFunction)
{
    const ImGroupNoticePerson actor { "op", "老王" };
    const QList<ImGroupNoticePerson> targets { { "u1", "甲" }, { "u2", "乙" } };
    // Renames u1 only and hands back the nickname for other ids, so one label shows both a
    // replaced and a kept name.
    const auto remark = [](const QString &id, const QString &nickname) {
        return id == QLatin1String("u1") ? QStringLiteral("备注甲") : nickname;
    };
    EXPECT_EQ((ImGroupManagementNotice { "admin", actor, targets }.label(remark)),
        QStringLiteral("老王将备注甲、乙设为管理员"));
    // The type names the role the targets end up with, so "member" reads as losing the
    // administrator role.
    EXPECT_EQ((ImGroupManagementNotice { "member", actor, targets }.label(remark)),
        QStringLiteral("老王取消了备注甲、乙的管理员身份"));
    EXPECT_EQ((ImGroupManagementNotice { "transfer", actor, { targets[1] } }.label(remark)),
        QStringLiteral("老王将群主转让给了乙"));
}

} // namespace
