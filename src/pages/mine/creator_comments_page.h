#pragma once

#include "api/mine/managed_comment.h"
#include "components/mine/managed_comment_delegate.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CreatorCommentsTabViewModel;
class CreatorCommentsViewModel;
class NuvoPagedListBase;
class NuvoSecondaryTabBar;
class NuvoSpinner;
class PageNavigation;
class ProviderContainer;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One tab of "内容管理": the managed posts or comments as cards, the "全部" / "已处理" filter, the list's error with
// "重试", and the removals: the author's own delete after a confirmation, or for another user's item the reason
// sheet, a confirmation and the hide handed to the platform.
class CreatorCommentsPage final : public QWidget {
    Q_OBJECT

public:
    // The container and the list must outlive the page.
    CreatorCommentsPage(ProviderContainer &container, std::shared_ptr<CreatorCommentsViewModel> list,
        std::unique_ptr<CreatorCommentsTabViewModel> viewModel, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~CreatorCommentsPage() override;

    [[nodiscard]] CreatorCommentsTabViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] NuvoPagedListBase *list() const { return m_list; }
    [[nodiscard]] NuvoSecondaryTabBar *filterBar() const { return m_filter; }
    [[nodiscard]] QLabel *hideClosedNotice() const { return m_hideClosed; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] ManagedCommentDelegate *delegate() const { return m_delegate.get(); }

    // What a tap on a card's button does (a journey drives it like a tap).
    QCoro::Task<void> trigger(ManagedCommentAction action, ManagedComment item);
    void selectFilter(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] std::function<bool()> currencyCheck() const;
    QCoro::Task<void> open(ManagedComment item);
    QCoro::Task<void> removeOwn(ManagedComment item);
    QCoro::Task<void> hide(ManagedComment item);
    void rebuildList();
    void render();

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::shared_ptr<CreatorCommentsViewModel> m_items;
    std::unique_ptr<CreatorCommentsTabViewModel> m_viewModel;
    std::unique_ptr<ManagedCommentDelegate> m_delegate;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_hideClosed = nullptr;
    NuvoSecondaryTabBar *m_filter = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
    NuvoPagedListBase *m_list = nullptr;
    NuvoSpinner *m_removing = nullptr;
    quint64 m_listSerial = 0;
};
