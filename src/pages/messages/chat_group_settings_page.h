#pragma once

#include "models/chat/chat_group_member.h"
#include "services/im/save_location_chooser.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AppRouter;
class ChatGroupSettingsViewModel;
class NuvoRebuiltScrollArea;
class NuvoScreenFrame;
class PageNavigation;
class ProviderContainer;
struct ChatGroupSettingsState;

// "群设置" of one chat group at "/chat-groups/:chat_group_id/settings": draws its holder's state (spinner, ended
// access, unavailable group, error with "重试", or the four cards) and forwards every row to it. Closes with true
// after the user left or dissolved the group here, or shows the messages when it was the first page.
class ChatGroupSettingsPage final : public QWidget {
    Q_OBJECT

public:
    ChatGroupSettingsPage(ProviderContainer &container, std::unique_ptr<ChatGroupSettingsViewModel> viewModel,
        PageNavigation *navigation, QWidget *parent = nullptr);
    ~ChatGroupSettingsPage() override;

    [[nodiscard]] ChatGroupSettingsViewModel *viewModel() const { return m_viewModel.get(); }

    static void registerPages(AppRouter &router, ProviderContainer &container);
    // Where the QR dialog saves (tests); the native save dialog by default.
    void setQrSaveChooser(SaveLocationChooser chooser) { m_qrChooser = std::move(chooser); }

    // The flows of the rows, for the rows and the tests that drive them.
    void editName();
    void editNotice();
    void changeAvatar();
    void editRemark();
    void editAdmins();
    void transferOwner();
    void resumeGovernance();
    void openManagement();
    void showInviteCode();
    void showAllMembers();
    void openMemberProfile(qint64 userId);
    void invite();
    void leaveOrDissolve();
    void clearHistory();
    void searchMessages();
    void report();

private:
    [[nodiscard]] QWidget *rebuild();
    [[nodiscard]] QWidget *buildBody(const ChatGroupSettingsState &state);
    [[nodiscard]] QWidget *buildContent(const ChatGroupSettingsState &state);
    [[nodiscard]] QWidget *buildMembersCard(const ChatGroupSettingsState &state);
    [[nodiscard]] QWidget *buildProfileCard(const ChatGroupSettingsState &state);
    [[nodiscard]] QWidget *buildChatCard(const ChatGroupSettingsState &state);
    [[nodiscard]] QWidget *buildActionsCard(const ChatGroupSettingsState &state);
    [[nodiscard]] QString memberName(const ChatGroupMember &member, const QString &fallback);
    [[nodiscard]] bool isOnTop() const;
    void returnAfterMembershipEnded();
    [[nodiscard]] QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel, bool destructive);

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    std::unique_ptr<ChatGroupSettingsViewModel> m_viewModel;
    QPointer<PageNavigation> m_navigation;
    NuvoScreenFrame *m_frame = nullptr;
    NuvoRebuiltScrollArea *m_scroll = nullptr;
    SaveLocationChooser m_qrChooser;
};
