#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class BlockedUserDelegate;
class BlockedUsersViewModel;
class NuvoPagedListBase;
struct MineBlockedUser;
class PageNavigation;

// "黑名单管理": the blocked accounts on the list spine (paged store, list model, painted rows); "移除" asks first,
// the plus button adds a block and the list then reads its first page again in place.
class BlockedUsersPage final : public QWidget {
    Q_OBJECT

public:
    BlockedUsersPage(std::unique_ptr<BlockedUsersViewModel> viewModel, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~BlockedUsersPage() override;

    [[nodiscard]] BlockedUsersViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }

    QCoro::Task<void> unblock(MineBlockedUser user);
    QCoro::Task<void> openAddBlockedUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<BlockedUsersViewModel> m_viewModel;
    std::unique_ptr<BlockedUserDelegate> m_delegate;
    NuvoPagedListBase *m_list = nullptr;
    quint64 m_shownToast = 0;
};
