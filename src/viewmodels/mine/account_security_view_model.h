#pragma once

#include "api/mine/mine_privacy_settings.h"
#include "api/mine/mine_profile.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QStringList>
#include <QString>

class ProviderContainer;

// One outside sign-in account row: what it shows and what a tap does.
struct OutsideAccountRow final {
    QString title;
    QString key;
    bool bound = false;
    bool available = false;
    bool bindingUnavailable = false;
    // "去绑定" shows before the badge.
    [[nodiscard]] bool offersBinding() const { return !bound && available; }

    friend bool operator==(const OutsideAccountRow &, const OutsideAccountRow &) = default;
};

struct AccountSecurityState final {
    AsyncValue<MineProfile> profile = AsyncValue<MineProfile>::loading();
    AsyncValue<PostVisibility> visibility = AsyncValue<PostVisibility>::loading();
    bool terminating = false;
    bool barrierRaised = false;
    bool outsideRowsShown = true;
    // The outside sign-in capability sets (both empty in this build).
    QStringList loginProviders;
    QStringList bindingProviders;
    bool contactDiscoveryShown = false;
    QString toast;
    quint64 toastSerial = 0;

    [[nodiscard]] QList<OutsideAccountRow> outsideAccounts() const;
    // "所有人"..., "读取失败" after a failed read, "加载中…" while there is no value.
    [[nodiscard]] QString visibilityText() const;
    [[nodiscard]] bool visibilityTappable() const { return visibility.hasValue() && !visibility.isLoading(); }

    friend bool operator==(const AccountSecurityState &, const AccountSecurityState &) = default;
};

// "账号与安全": the profile, the post visibility and the sign-out state of the app, and the actions that start
// from there. Outside sign-in keeps its empty capability set in this build: no row can bind and nothing reaches
// an outside service. Sign-out and an accepted cancellation end the session through the termination coordinator.
class AccountSecurityViewModel final : public ScreenStateHolder<AccountSecurityState> {
    Q_OBJECT

public:
    static constexpr const char16_t *kPhoneRebindClosed = u"手机号换绑接口尚未开放";
    static constexpr const char16_t *kVisibilitySaved = u"动态可见范围已更新";
    static constexpr const char16_t *kVisibilityFailed = u"动态可见范围更新失败，请稍后重试";

    // The container must outlive the holder.
    explicit AccountSecurityViewModel(ProviderContainer &container);
    ~AccountSecurityViewModel() override;

    void retryProfile();
    void tapPhone();
    // The toast of a tap on an outside-account row (none when the row takes no tap).
    void tapOutsideAccount(const OutsideAccountRow &row);
    // Sends nothing when the value is the one shown.
    [[nodiscard]] QCoro::Task<void> savePostVisibility(PostVisibility visibility);
    // Signs out of this device (also on the server); completes when the session has ended.
    [[nodiscard]] QCoro::Task<void> logout();
    // After the server accepted the cancellation: ends the session here without asking the server again.
    [[nodiscard]] QCoro::Task<void> endCancelledSession();
    void showToast(const QString &message);

protected:
    void showActionError(const QString &message) override;

private:
    void readShared();

    ProviderContainer &m_container;
};
