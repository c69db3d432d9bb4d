#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/mine/mine_page_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

class ProviderContainer;

// The mine tab's holder: derives what the tab shows from the own profile, the session, the cached current user,
// the refresh status and the managed-creator dashboard, and runs the tab's refreshes. Every refresh is handed to
// MineViewModel::refresh, which decides how overlapping ones combine.
class MinePageViewModel final : public ScreenStateHolder<MinePageState> {
    Q_OBJECT

public:
    // What opening a creator page from the cached user (before a profile confirmed it) came to.
    enum class CachedCreatorRoute { open, unconfirmed, notYetActive, gone };

    // The container must outlive the holder.
    explicit MinePageViewModel(ProviderContainer &container, QObject *parent = nullptr);

    // Pull to refresh (F5 on the desktop): the dashboard reloads as well.
    [[nodiscard]] QCoro::Task<void> pullToRefresh();
    // The sync notice's retry and the error card's "重新加载".
    [[nodiscard]] QCoro::Task<void> retry();
    // The tab's refresh generation grew: quietly when the request was a background one.
    [[nodiscard]] QCoro::Task<void> refreshForTab(qint64 generation);
    // The tab became visible: the membership data refreshes while signed in.
    [[nodiscard]] QCoro::Task<void> refreshMembership();
    // Refreshes first, then says whether a creator page may open.
    [[nodiscard]] QCoro::Task<CachedCreatorRoute> confirmCachedCreatorRoute();
    // The error card's "重新登录": the session ends; the page goes to the login screen afterwards.
    [[nodiscard]] QCoro::Task<void> signInAgain();
    // After the community management page closed.
    void reloadDashboard();

    // The first "lv" of the level removed, after "Lv."; an absent level is "Lv.1".
    [[nodiscard]] static QString levelLabel(const std::optional<QString> &level);
    // Above 9,999 in 万 with one decimal (".0" dropped); plain digits below.
    [[nodiscard]] static QString compactCount(qint64 count);
    // The application entry's title and value for an application status (none before it is known).
    [[nodiscard]] static std::pair<QString, QString> applicationEntry(const std::optional<QString> &status);
    // status "normal", verified, creator status "active" and a creator id.
    [[nodiscard]] static bool isActiveCreatorProfile(const MineProfile &profile);

    static constexpr const char16_t *kSyncNotice = u"个人资料暂未同步，当前展示缓存信息";
    static constexpr const char16_t *kCreatorUnconfirmed = u"暂时无法确认创作者身份，请检查网络后重试";
    static constexpr const char16_t *kCreatorNotYetActive = u"创作者身份尚未生效，已为你刷新账号状态";

protected:
    void showActionError(const QString &) override { }

private:
    void recompute();
    [[nodiscard]] QCoro::Task<void> refreshProfile(bool background);

    ProviderContainer &m_container;
    // The generation seen when the page was built; only a later one refreshes.
    qint64 m_seenTabGeneration = 0;
};
