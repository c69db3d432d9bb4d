#pragma once

#include "api/companion/companion_account.h"
#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppRouter;
class Clock;
class CompanionAsyncView;
class CompanionBenefitsState;
class CompanionScaffold;
class NuvoNestedScrollArea;
class NuvoPagedListBase;
class ProviderContainer;
class QScrollArea;
class QVBoxLayout;
struct CompanionBenefitItem;

// "/companion/benefits?tab=…": one tab of the companion points, coupons, mall, invitations, records and income,
// as the query names it ("mall" without one). Links to another tab push a new page.
class CompanionBenefitsPage final : public QWidget {
    Q_OBJECT

public:
    // The container and the clock must outlive the page.
    CompanionBenefitsPage(ProviderContainer &container, QPointer<AppRouter> router, QString tab, Clock &clock,
        QWidget *parent = nullptr);
    ~CompanionBenefitsPage() override;

    // The benefits page and its withdrawal and payout-account pages.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionBenefitsState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    // The mall's points header over its sub-tabs; null on the other tabs.
    [[nodiscard]] NuvoNestedScrollArea *mall() const;
    // The list of a path, once the tab built it.
    [[nodiscard]] NuvoPagedListBase *listOf(const QString &path) const;

private:
    void render();
    void refreshMall();
    void open(const QString &tab);
    void push(const QString &location);
    [[nodiscard]] QWidget *benefitList(
        const QString &path, const QString &emptyLabel, std::function<QWidget *(const CompanionBenefitItem &)> item);
    [[nodiscard]] QWidget *ledgerList(const QString &path, const QString &emptyLabel);
    [[nodiscard]] QWidget *pointsBalance(bool showDetails);
    [[nodiscard]] QWidget *coupon(const CompanionBenefitItem &item, bool redemption);
    [[nodiscard]] QWidget *mallItem(const CompanionBenefitItem &item);
    void showRules(const QString &title, const QString &rules);
    // A confirmation of a row's write: the dialog's name, title, message, and its keep and confirm actions.
    struct BenefitConfirmation {
        QString key;
        QString title;
        QString message;
        QString keep;
        QString confirm;
    };
    // Through the row's guard, asks, then runs the write on yes.
    void confirmThenRun(const QString &guardKey, BenefitConfirmation confirmation,
        std::function<QCoro::Task<bool>(CompanionBenefitsState &)> action);
    void confirmRedeem(const CompanionBenefitItem &item);
    void cancelRedemption(const CompanionBenefitItem &item);
    void appeal(const QString &type, const QString &id);
    [[nodiscard]] QWidget *appeals();

    void buildPoints(QVBoxLayout *column);
    void buildCoupons(QVBoxLayout *column);
    [[nodiscard]] QWidget *buildMall();
    void followMallList(NuvoPagedListBase *list);
    void buildInvite(QVBoxLayout *column);
    void buildRecords(QVBoxLayout *column);
    void buildIncome(QVBoxLayout *column);
    void renderInvite();
    void inviteCode();
    void bind();
    void selectCampaign();
    void withdraw();
    void addAccountView(QVBoxLayout *column, std::function<QWidget *(const CompanionAccount &)> content);
    QWidget *commandButton(QWidget *button);

    ProviderContainer &m_container;
    QPointer<AppRouter> m_router;
    Clock &m_clock;
    std::unique_ptr<CompanionBenefitsState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<NuvoNestedScrollArea> m_mall;
    QHash<QString, QPointer<NuvoPagedListBase>> m_lists;
    struct AccountView {
        QPointer<CompanionAsyncView> view;
        std::function<QWidget *(const CompanionAccount &)> content;
    };
    QList<AccountView> m_accountViews;
    AsyncValue<CompanionAccount> m_shownAccount = AsyncValue<CompanionAccount>::loading();
    bool m_accountShown = false;
    AsyncValue<CompanionPage<CompanionBenefitItem>> m_shownCampaigns;
    bool m_campaignsShown = false;
    QPointer<CompanionAsyncView> m_campaignView;
    QPointer<QWidget> m_shareButton;
    QList<QPointer<QWidget>> m_commandButtons;
    quint64 m_noticeShown = 0;
    int m_mallTab = 0;
};
