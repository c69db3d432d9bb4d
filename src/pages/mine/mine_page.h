#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class MinePageViewModel;
class ProviderContainer;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
struct MineProfile;

// The fifth tab of the shell ("/mine"): the own identity (or, until the profile arrives, the cached user with
// skeleton bars), the counters, the creator center or the creator application entry, the community management,
// membership and companion entries, and the two top actions "编辑个人资料" and "设置". A thin bar shows a
// foreground refresh; notices and an error card tell how the profile's loading went without hiding the rest.
// F5 reloads, as pulling the list down does on a touch screen. It draws its holder's state and forwards input.
class MinePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPrimaryTab = 4;

    MinePage(ProviderContainer &container, std::unique_ptr<MinePageViewModel> viewModel, QPointer<AppRouter> router,
        QWidget *parent = nullptr);
    ~MinePage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] MinePageViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] QProgressBar *refreshBar() const { return m_progress; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    [[nodiscard]] QWidget *buildActions();
    [[nodiscard]] QWidget *buildContent();
    [[nodiscard]] QWidget *buildInitialHeader() const;
    [[nodiscard]] QWidget *buildDashboard(bool creator, bool applicationEntry, const std::optional<QString> &status,
        bool cachedRoutes);
    void openPath(const QString &path);
    void openCachedCreatorRoute(const QString &path);
    void openCommunityManagement();
    void showQrDialog(const MineProfile &profile);
    void signInAgain();

    ProviderContainer &m_container;
    QPointer<AppRouter> m_router;
    std::unique_ptr<MinePageViewModel> m_viewModel;
    QProgressBar *m_progress = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    // Entries of other features that keep their own state across renders.
    QWidget *m_membershipEntries = nullptr;
    QWidget *m_companionEntry = nullptr;
};
