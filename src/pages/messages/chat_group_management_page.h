#pragma once

#include <QPointer>
#include <QWidget>

class AppRouter;
class ManagedGroupMemberDelegate;
class NuvoListView;
class PageNavigation;
class QStandardItemModel;
class ChatGroupManagementViewModel;
class NuvoRebuiltScrollArea;
class NuvoSecondaryAppBar;
class ProviderContainer;
class QLineEdit;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct ChatGroupManagementState;
struct ChatGroupMember;

// "群管理" ("/chat-groups/:chat_group_id/management"): the owner or an admin ticks members and removes them, one
// after the other. Cannot be left while a removal runs. F5 loads again.
class ChatGroupManagementPage final : public QWidget {
    Q_OBJECT

public:
    // Takes the holder.
    ChatGroupManagementPage(
        ChatGroupManagementViewModel *viewModel, PageNavigation *navigation, QWidget *parent = nullptr);

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] ChatGroupManagementViewModel *viewModel() const { return m_viewModel; }
    // The painted rows of the removable members as shown now, and a member's row there (-1 when not listed).
    [[nodiscard]] NuvoListView *memberRows() const;
    [[nodiscard]] int rowOf(qint64 userId) const;

    static constexpr int kUserIdRole = Qt::UserRole + 1;
    static constexpr int kKeyRole = Qt::UserRole + 2;

private:
    void render(const ChatGroupManagementState &state);
    [[nodiscard]] QWidget *buildList();
    void fillRows(const ChatGroupManagementState &state);
    [[nodiscard]] QString displayName(const ChatGroupMember &member);
    void goBack();

    ChatGroupManagementViewModel *m_viewModel;
    QPointer<PageNavigation> m_navigation;
    NuvoSecondaryAppBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_message = nullptr;
    QLabel *m_messageText = nullptr;
    QWidget *m_column = nullptr;
    QWidget *m_columnFrame = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_roleHint = nullptr;
    QLabel *m_minimumHint = nullptr;
    QLabel *m_notice = nullptr;
    NuvoRebuiltScrollArea *m_list = nullptr;
    QWidget *m_bottom = nullptr;
    QWidget *m_bottomFrame = nullptr;
    QPushButton *m_submit = nullptr;
    QStandardItemModel *m_rows = nullptr;
    ManagedGroupMemberDelegate *m_rowDelegate = nullptr;
    QPointer<NuvoListView> m_memberRows;
};
