#pragma once

#include <QPointer>
#include <QWidget>

class AppRouter;
class AsyncBody;
class GroupManagementNoticesSection;
class GroupManagementNoticesViewModel;
class GroupNoticePageViewModel;
class GroupNoticeSectionsView;
class NuvoSecondaryAppBar;
class PageNavigation;
class ProviderContainer;
class QScrollArea;
class QToolButton;
struct GroupNoticePageState;

// "群申请": the notices of the groups the user manages. The management changes come first, then the join
// applications waiting for a decision, the decided ones and the members who left or were removed. Opened by
// "/chat-group-invitations" without a tab; F5 reloads everything.
class GroupNoticePage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kLocation = QStringLiteral("/chat-group-invitations");
    static inline const QString kHistoryLocation = QStringLiteral("/chat-group-invitations?tab=outgoing");

    GroupNoticePage(GroupNoticePageViewModel *viewModel, GroupManagementNoticesViewModel *management,
        PageNavigation *navigation, QWidget *parent = nullptr);

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] GroupNoticePageViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] GroupManagementNoticesViewModel *management() const { return m_management; }
    [[nodiscard]] AsyncBody *body() const { return m_body; }

private:
    void render(const GroupNoticePageState &state);
    void goBack();
    void openMore();

    GroupNoticePageViewModel *m_viewModel;
    GroupManagementNoticesViewModel *m_management;
    QPointer<PageNavigation> m_navigation;
    NuvoSecondaryAppBar *m_bar = nullptr;
    QToolButton *m_more = nullptr;
    AsyncBody *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    GroupManagementNoticesSection *m_managementView = nullptr;
    GroupNoticeSectionsView *m_sections = nullptr;
};
