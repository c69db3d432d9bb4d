#pragma once

#include "pages/bookmark/bookmark_page_scaffold.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class BookmarkGroupsViewModel;
class ProviderContainer;
class QLineEdit;

// "我的收藏": the quota of custom groups, the two system views, the searchable list of groups, the outcome of the
// last group command, and the entries to create a group, to manage and reorder groups, to choose the editable
// groups and to open one group. It draws its holder and the session's BookmarkGroupController.
class BookmarkGroupsPage final : public QWidget {
    Q_OBJECT

public:
    BookmarkGroupsPage(ProviderContainer &container, std::unique_ptr<BookmarkGroupsViewModel> model,
        BookmarkPageNavigation navigation, QWidget *parent = nullptr);
    ~BookmarkGroupsPage() override;

    [[nodiscard]] BookmarkGroupsViewModel *viewModel() const { return m_model.get(); }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }

private:
    QWidget *build();
    void open(const QString &location);
    QCoro::Task<void> create();
    QCoro::Task<void> explainQuota();

    ProviderContainer &m_container;
    BookmarkPageNavigation m_navigation;
    std::unique_ptr<BookmarkGroupsViewModel> m_model;
    BookmarkPageScaffold *m_frame = nullptr;
    // Kept across rebuilds: typing must not lose focus.
    QLineEdit *m_search = nullptr;
};
