#pragma once

#include "viewmodels/messages/c2c_chat_settings_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppRouter;
class C2cChatSettingsViewModel;
class PageNavigation;
class ProviderContainer;
class NuvoRebuiltScrollArea;
class NuvoScreenFrame;
class QStackedLayout;
class UserRelationshipViewModel;

// "聊天详情" of one friend's chat at "/c2c-conversations/:conversation_id/settings": draws its holder's state
// (spinner, ended friendship, error with "重试", or the settings list) and forwards every row to it. Closes with
// true after the friend was removed or blocked here.
class C2cChatSettingsPage final : public QWidget {
    Q_OBJECT

public:
    // The route builds both holders: the settings' and the friendship's (remove, block).
    C2cChatSettingsPage(ProviderContainer &container, std::unique_ptr<C2cChatSettingsViewModel> viewModel,
        std::shared_ptr<UserRelationshipViewModel> relationship, PageNavigation *navigation,
        QWidget *parent = nullptr);
    ~C2cChatSettingsPage() override;

    [[nodiscard]] C2cChatSettingsViewModel *viewModel() const { return m_viewModel.get(); }

    static void registerPages(AppRouter &router, ProviderContainer &container);

    // The flows of the rows, for the buttons and the tests that drive them.
    void editRemark();
    void clearHistory();
    void openSearch();
    void openProfile();
    void removeFriend();
    void blockFriend();

Q_SIGNALS:
    void closeRequested(bool result);

private:
    // The body for the holder's state, or nullptr while the one shown is still right.
    [[nodiscard]] QWidget *rebuild();
    [[nodiscard]] QWidget *buildBody(const C2cChatSettingsState &state);
    [[nodiscard]] QWidget *buildSettings(const C2cChatSettingsState &state);
    [[nodiscard]] QWidget *buildHeader(const C2cChatSettingsState &state);
    [[nodiscard]] bool isOnTop() const;

    ProviderContainer &m_container;
    std::unique_ptr<C2cChatSettingsViewModel> m_viewModel;
    std::shared_ptr<UserRelationshipViewModel> m_relationship;
    QPointer<PageNavigation> m_navigation;
    NuvoScreenFrame *m_frame = nullptr;
    NuvoRebuiltScrollArea *m_scroll = nullptr;
    std::optional<C2cChatSettingsState> m_drawn;
    bool m_openingProfile = false;
};
