#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class ChatGroupInvitationsViewModel;
class NuvoSecondaryTabView;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QPushButton;
struct ChatGroupInvitationSummary;
struct ChatGroupInvitationsState;
struct RouteState;

// "群申请" opened on its "待处理" or "已发出" tab ("/chat-group-invitations?tab=incoming|outgoing"): the group
// invitations waiting for this user's answer, and the ones the user sent.
class ChatGroupInvitationsPage final : public QWidget {
    Q_OBJECT

public:
    ChatGroupInvitationsPage(ChatGroupInvitationsViewModel *viewModel, PageNavigation *navigation, QWidget *parent = nullptr);
    ~ChatGroupInvitationsPage() override;

    // The page of the location's tab; the router of "/chat-group-invitations" asks it for the two tabs.
    [[nodiscard]] static QWidget *build(const RouteState &state, QPointer<PageNavigation> navigation, ProviderContainer &container);

    [[nodiscard]] ChatGroupInvitationsViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] NuvoSecondaryTabView *tabs() const { return m_tabs; }

private:
    struct CardControls {
        QPointer<QWidget> buttons;
        QPointer<QWidget> busy;
    };

    QWidget *buildTab(int index);
    QWidget *incomingCard(const ChatGroupInvitationSummary &invitation);
    QWidget *outgoingCard(const ChatGroupInvitationSummary &invitation);
    QWidget *cardFrame(const ChatGroupInvitationSummary &invitation, const QString &name, const QString &line,
        QWidget *trailing, QWidget *below);
    void render(const ChatGroupInvitationsState &state);
    void goBack();

    ChatGroupInvitationsViewModel *m_viewModel;
    QPointer<PageNavigation> m_navigation;
    NuvoSecondaryTabView *m_tabs = nullptr;
    QLabel *m_badge = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_progressGroup = nullptr;
    QLabel *m_progressText = nullptr;
    QPushButton *m_enter = nullptr;
    QPushButton *m_manualRefresh = nullptr;
    QHash<qint64, CardControls> m_incomingControls;
    QHash<qint64, CardControls> m_outgoingControls;
};
