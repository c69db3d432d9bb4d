#pragma once

#include "pages/messages/chat_group_management_section.h"

#include <QPointer>
#include <QWidget>

class AppRouter;
class AsyncBody;
class ChatGroupDetailViewModel;
class NuvoRebuiltScrollArea;
class NuvoScreenFrame;
class NuvoSecondaryAppBar;
class PageNavigation;
class ProviderContainer;
struct ChatGroupDetail;
struct ChatGroupDetailPageState;

// "社群详情" of one chat group ("/chat-groups/:chat_group_id"): its header, notice and status, the invitation card
// for members, the management section for owners and admins, and one action area that joins, applies, withdraws,
// leaves or enters the chat. F5 fetches the group again.
class ChatGroupDetailPage final : public QWidget {
    Q_OBJECT

public:
    // Takes the holder.
    ChatGroupDetailPage(ChatGroupDetailViewModel *viewModel, PageNavigation *navigation,
        QWidget *parent = nullptr);

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] ChatGroupDetailViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] ChatGroupManagementSection *managementSection() const { return m_section; }

private:
    void render(const ChatGroupDetailPageState &state);
    [[nodiscard]] QWidget *buildContent();
    [[nodiscard]] QWidget *headerCard(const ChatGroupDetail &detail);
    [[nodiscard]] QWidget *noticeCard(const ChatGroupDetail &detail, const ChatGroupDetailPageState &state);
    [[nodiscard]] QWidget *statusCard(const ChatGroupDetail &detail);
    [[nodiscard]] QWidget *invitationCard(const ChatGroupDetail &detail);
    [[nodiscard]] QWidget *actionArea(const ChatGroupDetail &detail, const ChatGroupDetailPageState &state);
    [[nodiscard]] QWidget *recoveryBlock(const ChatGroupDetail &detail, const ChatGroupDetailPageState &state);
    void syncManagementSection(const ChatGroupDetail &detail, const ChatGroupDetailPageState &state);
    void push(const QString &location);
    [[nodiscard]] bool isOnTop() const;

    ChatGroupDetailViewModel *m_viewModel;
    QPointer<PageNavigation> m_navigation;
    NuvoScreenFrame *m_frame = nullptr;
    NuvoSecondaryAppBar *m_bar = nullptr;
    AsyncBody *m_body = nullptr;
    NuvoRebuiltScrollArea *m_scroll = nullptr;
    QPointer<ChatGroupManagementSection> m_section;
    // What the management section was made for: the refresh value, and the role it shows.
    qint64 m_sectionRefreshValue = -1;
    QString m_sectionRole;
};
