// A schedule change in the real app against the local platform: its buyer 林小雨 opens the change detail by path,
// keeps a decision once, accepts and confirms it, and is pointed to the phone app for one that costs more; its
// staff member 旅行者苏苏 sees only accept and reject and rejects an extra-time request.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_scaffold.h"
#include "pages/companion/companion_change_detail_page.h"

namespace e2e {
namespace {

const QString kChangeStaffPhone = QStringLiteral("13800000006");

class CompanionChangeJourneyTest : public CompanionJourneyTest {
protected:
    static QPushButton *decision(QWidget *page, const char *key)
    {
        for (QPushButton *candidate : page->findChildren<QPushButton *>(QStringLiteral("companion-change-") + QLatin1String(key)))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    NuvoAlertDialog *openDialog() const
    {
        for (NuvoAlertDialog *dialog : window->findChildren<NuvoAlertDialog *>(QStringLiteral("companion-change-confirm")))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Taps the decision, answers its dialog with the button of that text and waits for the dialog to go.
    void decide(QWidget *page, const char *key, const QString &answer, const char *shot = nullptr)
    {
        waitFor([&] { return decision(page, key) != nullptr && decision(page, key)->isEnabled(); });
        tap(decision(page, key));
        waitFor([&] { return openDialog() != nullptr; });
        if (shot)
            screenshot(QString::fromLatin1(shot), { .sizes = { QSize(440, 844) } });
        tap(button(openDialog(), answer));
        waitFor([&] { return openDialog() == nullptr; });
    }
    // The change as the platform now has it, read by the account of the token.
    Json changeOnPlatform(const QString &id, const QString &token)
    {
        return platformRequest("GET", QStringLiteral("/api/v1/companion/changes/") + id, nullptr, token).value("data", Json::object());
    }
    QString changePath(const char *booking, const char *change) const
    {
        return QStringLiteral("/companion/bookings/%1/changes/%2").arg(QLatin1String(booking), QLatin1String(change));
    }
};

TEST_F(CompanionChangeJourneyTest, TheBuyerAcceptsConfirmsAndIsPointedToThePhoneApp)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    const QString token = signedInToken(kFirstPhone);

    auto *page = openPage<CompanionChangeDetailPage>(changePath("cb-6311", "ch-6301"));
    ASSERT_TRUE(page);
    waitFor([&] { return showsText(page, QStringLiteral("等待双方确认")); });
    // The reason as the buyer typed it, markup and all.
    EXPECT_TRUE(showsText(page, QStringLiteral("变更原因：<b>航班</b>改到下午，想晚两小时开始")));
    EXPECT_TRUE(showsText(page, QStringLiteral("本次费用无变化")));
    EXPECT_TRUE(showsText(page, QStringLiteral("服务人员：已同意")));
    EXPECT_FALSE(decision(page, "confirm"));
    screenshot(QStringLiteral("companion-change-pending"));

    // Kept once: "返回" sends nothing.
    decide(page, "accept", QStringLiteral("返回"), "companion-change-dialog");
    EXPECT_EQ(changeOnPlatform(QStringLiteral("ch-6301"), token)["status"], "pending");

    decide(page, "accept", QStringLiteral("确认"));
    waitFor([&] { return showsText(page, QStringLiteral("待购买人确认生效")) && decision(page, "confirm") != nullptr; });
    EXPECT_FALSE(decision(page, "accept"));
    decide(page, "confirm", QStringLiteral("确认"));
    waitFor([&] { return showsText(page, QStringLiteral("变更已生效")); });
    EXPECT_EQ(changeOnPlatform(QStringLiteral("ch-6301"), token)["status"], "committed");
    EXPECT_FALSE(page->scaffold()->bannerShown());
    screenshot(QStringLiteral("companion-change-committed"));

    // Extra time that costs more: the pay decision only points to the phone app and the change stays ready.
    page = openPage<CompanionChangeDetailPage>(changePath("cb-6312", "ch-6308"));
    ASSERT_TRUE(page);
    waitFor([&] { return showsText(page, QStringLiteral("需要补付 ¥40.00")); });
    EXPECT_TRUE(showsText(page, QStringLiteral("服务时长 270分钟")));
    screenshot(QStringLiteral("companion-change-extra-time"));
    tap(decision(page, "pay"));
    waitFor([&] {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast && toast->message() == QStringLiteral("请在手机应用中使用微信或支付宝付款");
    });
    EXPECT_FALSE(openDialog());
    EXPECT_EQ(changeOnPlatform(QStringLiteral("ch-6308"), token)["status"], "ready");

    // A change that did not take effect.
    page = openPage<CompanionChangeDetailPage>(changePath("cb-6311", "ch-6304"));
    ASSERT_TRUE(page);
    waitFor([&] { return showsText(page, QStringLiteral("原拟减少费用 ¥20.00")); });
    EXPECT_FALSE(decision(page, "accept"));
}

TEST_F(CompanionChangeJourneyTest, TheStaffMemberRejectsAnExtraTimeRequest)
{
    start();
    signInToHome(kChangeStaffPhone, kSamplePassword);

    auto *page = openPage<CompanionChangeDetailPage>(changePath("cb-6312", "ch-6307"));
    ASSERT_TRUE(page);
    waitFor([&] { return showsText(page, QStringLiteral("本段约定报酬变化 +¥48.00")); });
    EXPECT_TRUE(showsText(page, QStringLiteral("购买人：已同意")));
    EXPECT_FALSE(showsText(page, QStringLiteral("拟增加费用 ¥60.00")));
    EXPECT_TRUE(decision(page, "accept"));
    screenshot(QStringLiteral("companion-change-staff"));

    decide(page, "reject", QStringLiteral("确认"));
    waitFor([&] { return showsText(page, QStringLiteral("变更已拒绝")); });
    EXPECT_FALSE(decision(page, "accept"));
    EXPECT_FALSE(decision(page, "reject"));

    // Ready for the buyer: nothing for the staff member to decide, confirm and pay never offered.
    page = openPage<CompanionChangeDetailPage>(changePath("cb-6312", "ch-6308"));
    ASSERT_TRUE(page);
    waitFor([&] { return showsText(page, QStringLiteral("本段约定报酬变化 -¥50.00")); });
    for (const char *key : { "accept", "reject", "confirm", "pay" })
        EXPECT_FALSE(decision(page, key)) << key;
}

} // namespace
} // namespace e2e
