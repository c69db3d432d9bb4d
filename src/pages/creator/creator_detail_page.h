#pragma once

#include "viewmodels/creator/creator_detail_page_state.h"
#include "viewmodels/creator/creator_homepage_preview_draft.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class AsyncBody;
class ChatProfileFriendButton;
class CreatorAboutSection;
class CreatorDetailListModel;
class CreatorProfileHeader;
class NuvoListView;
class NuvoSecondaryTabView;
class PageNavigation;
class ProviderContainer;
class QVBoxLayout;
class QToolButton;

// The public homepage of one creator at "/creators/:creator_id" (a "chat_user_id" query names the creator's
// user as the opener knows it): the profile header, then the tabs "动态", "社区" and "关于". It draws
// CreatorDetailPageState and forwards input; F5 reads everything again (the desktop's pull to refresh), and
// each listed tab pages on by itself near its end.
class CreatorDetailPage final : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the page.
    CreatorDetailPage(ProviderContainer &container, std::unique_ptr<CreatorDetailPageState> state,
        PageNavigation *navigation = nullptr, QWidget *parent = nullptr);
    ~CreatorDetailPage() override;

    [[nodiscard]] CreatorDetailPageState *state() const { return m_state.get(); }
    // The creator workspace's unsaved homepage settings, shown in place of the saved ones; none for the real page.
    void setPreviewDraft(std::optional<CreatorHomepagePreviewDraft> draft);
    [[nodiscard]] const std::optional<CreatorHomepagePreviewDraft> &previewDraft() const { return m_state->previewDraft(); }
    [[nodiscard]] CreatorProfileHeader *header() const { return m_header; }
    [[nodiscard]] NuvoSecondaryTabView *tabs() const { return m_tabs; }
    [[nodiscard]] ChatProfileFriendButton *friendBar() const;
    [[nodiscard]] CreatorDetailListModel *postsModel() const { return m_models[0]; }
    [[nodiscard]] CreatorDetailListModel *communityModel() const { return m_models[1]; }
    [[nodiscard]] QWidget *currentBody() const;

    // Registers "/creators/:creator_id"; the container must outlive the router.
    static void registerPages(AppRouter &router, ProviderContainer &container);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void placeFriendActions(const QString &displayName);
    [[nodiscard]] QWidget *buildTab(int index);
    void rowActivated(int tab, int row);
    void placePublishButton();
    void pageOnWhenShort(int tab);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CreatorDetailPageState> m_state;
    AsyncBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    CreatorProfileHeader *m_header = nullptr;
    NuvoSecondaryTabView *m_tabs = nullptr;
    CreatorDetailListModel *m_models[2] = { nullptr, nullptr };
    NuvoListView *m_lists[2] = { nullptr, nullptr };
    // The space under each listed tab's last row.
    QWidget *m_footers[2] = { nullptr, nullptr };
    CreatorAboutSection *m_about = nullptr;
    QToolButton *m_publish = nullptr;
    // The add-friend bar under the tabs and the relationship menu in the header, for this user (0: none).
    qint64 m_friendUserId = 0;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<ChatProfileFriendButton> m_friendBar;
};
