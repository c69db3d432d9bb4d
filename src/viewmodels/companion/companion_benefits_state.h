#pragma once

#include "api/companion/companion_account.h"
#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "utils/action_guard.h"
#include "utils/json.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class PagedStore;
class ProviderContainer;

// The tabs of the benefits page; any other name shows the mall inside the common refresh.
enum class CompanionBenefitsTab { mall, coupons, points, income, invite, records, other };

// What one benefits page shows besides its lists (which are paged stores of the holder).
struct CompanionBenefitsView final {
    QString tabName;
    CompanionBenefitsTab tab = CompanionBenefitsTab::mall;
    QString title;
    AsyncValue<CompanionAccount> account;
    // The first page of the invitation campaigns (the invite tab only).
    AsyncValue<CompanionPage<CompanionBenefitItem>> campaigns;
    std::optional<CompanionBenefitItem> selectedCampaign;
    // The command runner: a write runs anywhere in the client, and the failure of the last one.
    bool commandRunning = false;
    std::exception_ptr commandFailure;
    // The success notice, shown for four seconds; the serial moves with every new notice.
    QString notice;
    quint64 noticeSerial = 0;

    friend bool operator==(const CompanionBenefitsView &, const CompanionBenefitsView &) = default;
};

// The state of one benefits page: the account, the lists of benefit records by path (one paged store each, made on
// first use and kept for the page's life), the page refresh, and every write of the page through the one companion
// command runner, with the success notice and a reload of the account and every benefit list.
class CompanionBenefitsState final : public ScreenStateHolder<CompanionBenefitsView> {
    Q_OBJECT

public:
    static inline const QString kSubmitted = QStringLiteral("已提交，请以记录中的处理状态为准");
    static constexpr std::chrono::milliseconds kNoticeDuration { 4000 };

    // The container and the clock must outlive the holder.
    CompanionBenefitsState(ProviderContainer &container, QString tabName, Clock &clock);
    ~CompanionBenefitsState() override;

    [[nodiscard]] static CompanionBenefitsTab tabOf(const QString &name);
    [[nodiscard]] static QString titleOf(CompanionBenefitsTab tab);

    // The paged list of the benefit records of a companion-relative path (which may carry its own query).
    [[nodiscard]] std::shared_ptr<PagedStore> list(const QString &path);
    // The page refresh: every list of the page, the account and, on the invite tab, the campaigns. One run per
    // 500 ms; a call meanwhile returns at once.
    QCoro::Task<void> refreshDetails();
    // The refresh of one list, and the account read again with it (the mall's own refresh).
    QCoro::Task<void> refreshList(QString path);
    void retryAccount();
    void retryCampaigns();
    void dismissError();

    // Lets one run of a row's action start per key and 500 ms.
    [[nodiscard]] ActionGuard &guard(const QString &key);

    // The one write path: the runner with the path as command key and the body as payload; a success reloads
    // the account and every benefit list and shows the notice. Whether it ran and succeeded.
    QCoro::Task<bool> command(QString path, Json body);
    QCoro::Task<bool> redeem(CompanionBenefitItem item);
    QCoro::Task<bool> cancelRedemption(CompanionBenefitItem coupon);
    QCoro::Task<bool> appeal(QString resourceType, QString resourceId, QString reason);
    // A new invitation code of the campaign; none when the runner was busy or the request failed.
    QCoro::Task<std::optional<CompanionInvitationCode>> requestInviteCode(CompanionBenefitItem campaign);

    // The inviter's code for this installation: the installation read through the runner, then the binding.
    QCoro::Task<bool> bindInviter(QString code);

    // The shareable link of an invitation code (its code trimmed) on the product's web origin; none when it has none.
    [[nodiscard]] std::optional<QUrl> inviteLink(const CompanionInvitationCode &code) const;
    // Whether the code's dialog offers "发送给微信好友": WeChat is known to be installed.
    [[nodiscard]] bool offersWechatShare() const;
    // Shares the link to WeChat through the system share bridge; the notice to show of how it went.
    QCoro::Task<QString> shareInviteToWechat(QString link, QString title);
    // Copies a code or a link to the clipboard.
    void copyText(const QString &text);

    void selectCampaign(const CompanionBenefitItem &campaign);
    // The picked campaign, else the first of the first page once it loaded.
    [[nodiscard]] std::optional<CompanionBenefitItem> currentCampaign() const;
    // Whether the campaign line offers "切换活动".
    [[nodiscard]] bool offersCampaignSwitch() const;

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    void succeeded();
    QCoro::Task<void> clearNoticeLater(quint64 serial);

    ProviderContainer &m_container;
    Clock &m_clock;
    ProviderSubscription m_account;
    ProviderSubscription m_commands;
    ProviderSubscription m_campaigns;
    QHash<QString, std::shared_ptr<PagedStore>> m_lists;
    // How each list follows the session.
    std::vector<ProviderSubscription> m_listSessions;
    QHash<QString, std::shared_ptr<ActionGuard>> m_guards;
    ActionGuard m_refreshGuard;
};
