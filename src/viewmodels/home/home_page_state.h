#pragma once

#include "api/home/home_view_state.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/home/home_refresh_status.h"
#include "viewmodels/home/home_session_key.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class HomeViewModel;
class ProviderContainer;

// What the home tab shows, derived from the home view model of the live account, its refresh status and the
// viewer's own creator id.
struct HomePageView final {
    HomeSessionKey key;
    // None while the first load runs or failed.
    std::optional<HomeViewState> state;
    // The error card's title while there is no state and the load failed; none otherwise.
    std::optional<QString> errorTitle;
    HomeRefreshStatus status;
    std::optional<qint64> viewerCreatorId;
    // "推荐" alone while there is no content or the content has no categories.
    QList<HomeCategory> categories;
    int selectedCategory = 0;
    QString selectedCategoryKey;
    // The shown content still belongs to the previous category: its rows, featured creators and posts are inert.
    bool locked = false;
    // Content is there, nothing runs, no notice is up and the content is empty.
    bool showEmptyCard = false;

    [[nodiscard]] bool hasContent() const { return state.has_value(); }
    [[nodiscard]] const HomeContent *content() const { return state ? &state->content : nullptr; }
    // The banner a tap on the carousel opens: the selected one, clamped to the list.
    [[nodiscard]] std::optional<HomeBanner> selectedBanner() const;
    // "/home/hall-of-fame" for the selected category ("category" unless it is "recommend").
    [[nodiscard]] QString hallOfFameLocation() const;

    friend bool operator==(const HomePageView &, const HomePageView &) = default;
};

// The home tab's state holder: follows the view model of the live account (a new account gets its own), and
// runs the page's actions. Foreground refreshes are the page's one action, one at a time (a second pull while one
// runs is dropped, the next one after it ends is taken at once); a background refresh goes straight to the view
// model. Tab refresh requests for the home tab (primary tab 0)
// are answered with a refresh of the kind the request asked for.
class HomePageState final : public ScreenStateHolder<HomePageView> {
    Q_OBJECT

public:
    static constexpr int kPrimaryTab = 0;

    // The container must outlive the holder.
    explicit HomePageState(ProviderContainer &container);
    ~HomePageState() override;

    // Error card titles by failure.
    [[nodiscard]] static QString errorTitleFor(const std::exception_ptr &error);
    [[nodiscard]] static bool isEmpty(const HomeContent &content);
    [[nodiscard]] static HomePageView derive(HomeSessionKey key, const std::optional<HomeViewState> &state,
        std::exception_ptr error, HomeRefreshStatus status, std::optional<qint64> viewerCreatorId);

    // background: the view model's quiet refresh only. Otherwise the companion status is re-read beside the
    // view model's refresh, and the task ends when both have.
    [[nodiscard]] QCoro::Task<void> refresh(bool background = false);
    void selectCategory(int index);
    void selectBanner(int index);
    void toggleCreatorFollow(qint64 creatorId);
    void togglePostFollow(qint64 postId);

    // The toast of a follow or unfollow the server did not take.
    static inline const QString kFollowFailedText = QStringLiteral("关注操作失败，请稍后重试");

Q_SIGNALS:
    // A follow or unfollow failed and was rolled back; the page shows the message.
    void followFailed(const QString &message);

protected:
    // A refresh that failed outside the view model's own handling: the refresh notice says so.
    void showActionError(const QString &message) override;

private:
    void bindViewModel();
    void recompute();
    void tabRefreshRequested(int tab, qint64 generation, bool background);
    [[nodiscard]] std::shared_ptr<HomeViewModel> viewModel() const;
    [[nodiscard]] QCoro::Task<void> foregroundRefresh();
    // Emits followFailed when the write answers false, while this holder lives.
    void reportFollow(QCoro::Task<bool> writing);

    ProviderContainer &m_container;
    HomeSessionKey m_boundKey;
    QMetaObject::Connection m_viewModelConnection;
    std::shared_ptr<HomeViewModel> m_viewModel;
};
