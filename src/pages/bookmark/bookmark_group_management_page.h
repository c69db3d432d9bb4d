#pragma once

#include "pages/bookmark/bookmark_page_frame.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class BookmarkGroupManagementViewModel;
class ProviderContainer;
struct BookmarkOrderCard;

// "管理分组": every custom group as a card in the working order, moved by drag or by the up and down buttons and
// saved as one order; rename and delete per group, each saved at once. Asks before leaving with an unsaved order
// or an unsettled command.
class BookmarkGroupManagementPage final : public QWidget {
    Q_OBJECT

public:
    BookmarkGroupManagementPage(ProviderContainer &container, std::unique_ptr<BookmarkGroupManagementViewModel> model,
        BookmarkPageNavigation navigation, QWidget *parent = nullptr);
    ~BookmarkGroupManagementPage() override;

    [[nodiscard]] BookmarkGroupManagementViewModel *viewModel() const { return m_model.get(); }
    // The page's leave: asks first when needed; with a destination it pushes that page instead of leaving.
    void leave(const QString &destination = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build();
    QWidget *card(const BookmarkOrderCard &card, int index);
    QCoro::Task<void> runLeave(QString destination);
    QCoro::Task<void> rename(QString groupId);
    QCoro::Task<void> remove(QString groupId);
    QCoro::Task<void> save();
    void finishLeaving();

    ProviderContainer &m_container;
    BookmarkPageNavigation m_navigation;
    std::unique_ptr<BookmarkGroupManagementViewModel> m_model;
    BookmarkPageFrame *m_frame = nullptr;
    // A drag that started on a card's handle: the card's index, and the cards' places when it started.
    int m_dragFrom = -1;
    QList<QWidget *> m_cards;
};
