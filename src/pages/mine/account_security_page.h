#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AccountSecurityViewModel;
struct AccountSecurityState;
class MineDetailScaffold;
class PageNavigation;
class ProviderContainer;
class QPushButton;
class QVBoxLayout;
class RouteNavigator;

// "账号与安全": draws its holder's state (the phone, the outside accounts, the privacy rows) and starts each
// action's own screen; sign-out and an accepted cancellation end at the login page.
class AccountSecurityPage final : public QWidget {
    Q_OBJECT

public:
    AccountSecurityPage(ProviderContainer &container, std::unique_ptr<AccountSecurityViewModel> viewModel,
        QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~AccountSecurityPage() override;

    [[nodiscard]] AccountSecurityViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] QPushButton *logoutButton() const { return m_logout; }
    [[nodiscard]] QPushButton *cancelAccountButton() const { return m_cancel; }

    QCoro::Task<void> changePassword();
    QCoro::Task<void> selectPostVisibility();
    QCoro::Task<void> logout();
    QCoro::Task<void> cancelAccount();

private:
    // The navigator of the stack that shows the page, for its guarded pushes and sheets.
    [[nodiscard]] RouteNavigator *navigator() const;

    void render(const AccountSecurityState &state);
    QWidget *buildContent(const AccountSecurityState &state);
    void push(const QString &location);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<AccountSecurityViewModel> m_viewModel;
    MineDetailScaffold *m_scaffold = nullptr;
    QVBoxLayout *m_host = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_logout = nullptr;
    QPushButton *m_cancel = nullptr;
    quint64 m_shownToast = 0;
};
