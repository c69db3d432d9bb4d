#pragma once

#include "pages/bookmark/bookmark_page_scaffold.h"
#include "utils/route_leave_guard.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class BookmarkGroupManagementViewModel;
class ProviderContainer;
struct BookmarkOrderCard;

// "管理分组": every custom group as a card in the working order, moved by drag or by the up and down buttons and
// saved as one order; rename and delete per group, each saved at once. Asks before leaving with an unsaved order
// or an unsettled command, whichever navigation drops the page (the router asks it), and before it opens the
// choice of editable groups, which drops the order.
class BookmarkGroupManagementPage final : public QWidget, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    BookmarkGroupManagementPage(ProviderContainer &container, std::unique_ptr<BookmarkGroupManagementViewModel> model,
        BookmarkPageNavigation navigation, QWidget *parent = nullptr);
    ~BookmarkGroupManagementPage() override;

    [[nodiscard]] BookmarkGroupManagementViewModel *viewModel() const { return m_model.get(); }
    // The page's leave: asks first when needed; with a destination it pushes that page instead of leaving.
    void leave(const QString &destination = {});
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build();
    QWidget *card(const BookmarkOrderCard &card, int index);
    QCoro::Task<void> openInstead(QString destination);
    // "放弃未保存的排序？" (or "离开结果核对？") when anything would be lost; true to go on.
    QCoro::Task<bool> askToLeave();
    QCoro::Task<void> rename(QString groupId);
    QCoro::Task<void> remove(QString groupId);
    QCoro::Task<void> save();
    void finishLeaving();

    ProviderContainer &m_container;
    BookmarkPageNavigation m_navigation;
    std::unique_ptr<BookmarkGroupManagementViewModel> m_model;
    BookmarkPageScaffold *m_frame = nullptr;
    // A drag that started on a card's handle: the card's index, and the cards' places when it started.
    int m_dragFrom = -1;
    QList<QWidget *> m_cards;
};
