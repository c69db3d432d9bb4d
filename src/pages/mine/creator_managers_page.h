#pragma once

#include "viewmodels/mine/creator_managers_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class CreatorManagerDelegate;
class CreatorManagersViewModel;
class NuvoPagedListBase;
class PageNavigation;
class ProviderContainer;

// "设置管理员" ("/mine/creator-managers") and, managed-only, "社区管理" ("/mine/community-management") with its
// two tabs. The rows are painted on the list spine; a tap on a button asks the holder to act, after a
// confirmation where the action ends something, and the invite button opens the friend search sheet.
class CreatorManagersPage final : public QWidget {
    Q_OBJECT

public:
    CreatorManagersPage(ProviderContainer &container, std::unique_ptr<CreatorManagersViewModel> viewModel,
        QPointer<PageNavigation> navigation, bool managedOnly, QWidget *parent = nullptr);
    ~CreatorManagersPage() override;

    [[nodiscard]] CreatorManagersViewModel *viewModel() const { return m_viewModel.get(); }
    // The full view's list, or the managed-only view's tab.
    [[nodiscard]] NuvoPagedListBase *list(int tab = 0) const { return m_lists.value(tab); }

    // What a tap on a row's button does (a journey drives it like a tap).
    QCoro::Task<void> trigger(CreatorManagerAction action, CreatorManagerRow row);
    QCoro::Task<void> openInvite();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The page is still shown under the identity it had when asked, and no session is ending.
    [[nodiscard]] std::function<bool()> currencyCheck() const;
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel);
    [[nodiscard]] QWidget *buildList(int tab);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CreatorManagersViewModel> m_viewModel;
    std::unique_ptr<CreatorManagerDelegate> m_delegate;
    QList<NuvoPagedListBase *> m_lists;
    quint64 m_shownToast = 0;
};
