#pragma once

#include "pages/bookmark/bookmark_page_scaffold.h"
#include "utils/route_leave_guard.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class EditableBookmarkGroupsViewModel;

// "选择可编辑组": with the membership ended and more than 3 groups, the user chooses at most 3 that stay
// editable; once every group is editable again the page shows that instead. Asks before leaving with an
// unsaved choice or an unsettled command, whichever navigation drops the page (the router asks it).
class EditableBookmarkGroupsPage final : public QWidget, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    EditableBookmarkGroupsPage(std::unique_ptr<EditableBookmarkGroupsViewModel> model, BookmarkPageNavigation navigation,
        QWidget *parent = nullptr);
    ~EditableBookmarkGroupsPage() override;

    [[nodiscard]] EditableBookmarkGroupsViewModel *viewModel() const { return m_model.get(); }
    void leave();
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;

private:
    QWidget *build();
    QCoro::Task<void> save();
    void finishLeaving();

    BookmarkPageNavigation m_navigation;
    std::unique_ptr<EditableBookmarkGroupsViewModel> m_model;
    BookmarkPageScaffold *m_frame = nullptr;
};
