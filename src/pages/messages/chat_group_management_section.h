#pragma once

#include <QPointer>
#include <QWidget>

class ChatGroupApplicationDelegate;
class ChatGroupApplicationRowModel;
class ChatGroupManagementListsViewModel;
class ChatGroupMemberDelegate;
class ChatGroupMemberRowModel;
class NuvoListView;
class PageNavigation;
class QAbstractItemDelegate;
class QAbstractItemModel;
class QVBoxLayout;
struct ChatGroupManagementListsState;
struct ChatGroupMember;

// "社群管理" on a group's detail page: the panel of pending join applications and the panel of members with their
// action menus. Drawn anew from its holder's state; the page makes a new section for every membership refresh of the
// group.
class ChatGroupManagementSection final : public QWidget {
    Q_OBJECT

public:
    // Takes the holder.
    ChatGroupManagementSection(
        ChatGroupManagementListsViewModel *viewModel, PageNavigation *navigation, QWidget *parent = nullptr);

    [[nodiscard]] ChatGroupManagementListsViewModel *viewModel() const { return m_viewModel; }
    // The painted rows of "成员管理" as shown now (null while the panel shows no list).
    [[nodiscard]] NuvoListView *memberList() const;
    [[nodiscard]] ChatGroupMemberRowModel *memberModel() const { return m_memberModel; }
    // The painted rows of "入群申请" as shown now (null while the panel shows no list).
    [[nodiscard]] NuvoListView *applicationList() const;
    [[nodiscard]] ChatGroupApplicationRowModel *applicationModel() const { return m_applicationModel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRender();
    void render();
    [[nodiscard]] QWidget *applicationsPanel(const ChatGroupManagementListsState &state);
    [[nodiscard]] QWidget *membersPanel(const ChatGroupManagementListsState &state);
    void tapMemberRow(const QPoint &at);
    void tapApplicationRow(const QPoint &at);
    [[nodiscard]] NuvoListView *rowList(QAbstractItemModel *model, QAbstractItemDelegate *delegate, const QString &key,
        QWidget *parent);
    void openMenu(QWidget *within, const QRect &box, const ChatGroupMember &member);

    ChatGroupManagementListsViewModel *m_viewModel;
    QPointer<PageNavigation> m_navigation;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    ChatGroupMemberRowModel *m_memberModel = nullptr;
    ChatGroupMemberDelegate *m_memberDelegate = nullptr;
    QPointer<NuvoListView> m_memberList;
    ChatGroupApplicationRowModel *m_applicationModel = nullptr;
    ChatGroupApplicationDelegate *m_applicationDelegate = nullptr;
    QPointer<NuvoListView> m_applicationList;
    QString m_drawn;
    bool m_renderQueued = false;
};
