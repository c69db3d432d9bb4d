#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class AppRouter;
class FriendRequestDelegate;
class NewFriendsViewModel;
class NuvoPagedListBase;
class NuvoSecondaryTabView;
class PageNavigation;
class ProviderContainer;
struct NewFriendsState;

// "新的朋友" at "/friends/requests" ("?tab=outgoing" opens on the sent requests): the requests received and sent,
// each tab a painted paged list with pull-to-refresh; accept, reject and withdraw act on the first tap.
class NewFriendsPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kLocation = QStringLiteral("/friends/requests");

    NewFriendsPage(
        std::unique_ptr<NewFriendsViewModel> viewModel, PageNavigation *navigation, QWidget *parent = nullptr);
    ~NewFriendsPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] NewFriendsViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoSecondaryTabView *tabs() const { return m_tabs; }
    // The list of a tab once it was shown, else null.
    [[nodiscard]] NuvoPagedListBase *list(int tab) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTab(int tab);
    void render(const NewFriendsState &state);
    void goBack();

    std::unique_ptr<NewFriendsViewModel> m_viewModel;
    QPointer<PageNavigation> m_navigation;
    NuvoSecondaryTabView *m_tabs = nullptr;
    std::array<NuvoPagedListBase *, 2> m_lists {};
    std::array<std::unique_ptr<FriendRequestDelegate>, 2> m_delegates;
    quint64 m_shownToast = 0;
};
