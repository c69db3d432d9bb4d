#pragma once

#include "api/companion/companion_account.h"
#include "providers/async_value.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AppRouter;
class Clock;
class CompanionAsyncView;
class CompanionBenefitsState;
class NuvoPagedListBase;
class QVBoxLayout;
struct CompanionBenefitItem;
struct CompanionBenefitsView;

// What the tabs of one benefits page share: the page's holder, the page itself (its dialogs and toasts sit on it,
// its links leave through its navigator), the lists each tab built by path, the account cards that follow the
// account, and the buttons that stay off while a companion command runs.
class CompanionBenefitsKit final : public QObject {
    Q_OBJECT

public:
    // A confirmation of a row's write: the dialog's name, title, message, and its keep and confirm actions.
    struct Confirmation {
        QString key;
        QString title;
        QString message;
        QString keep;
        QString confirm;
    };

    // The holder and the clock must outlive the kit; the page is its parent.
    CompanionBenefitsKit(CompanionBenefitsState &state, QPointer<AppRouter> router, Clock &clock, QWidget *page);
    ~CompanionBenefitsKit() override;

    [[nodiscard]] CompanionBenefitsState &state() const { return m_state; }
    [[nodiscard]] Clock &clock() const { return m_clock; }
    [[nodiscard]] QWidget *page() const { return m_page; }
    [[nodiscard]] const QPointer<AppRouter> &router() const { return m_router; }

    // Turns the command buttons on and off with the runner.
    void renderCommands(const CompanionBenefitsView &view);
    // Shows the account anew on every account card when it changed (or when forgetAccount() asked for it).
    void renderAccounts(const CompanionBenefitsView &view);
    // The next renderAccounts() draws the cards again (the invitation card follows the campaign).
    void forgetAccount() { m_accountShown = false; }

    // The list of a path, once a tab built it; the mall's sub-tabs are under "mall:" + path.
    [[nodiscard]] NuvoPagedListBase *listOf(const QString &key) const;
    // A list of the path's records, each a widget of item, kept under the path.
    [[nodiscard]] NuvoPagedListBase *benefitList(
        const QString &path, const QString &emptyLabel, std::function<QWidget *(const CompanionBenefitItem &)> item);
    // Keeps a list a tab built itself under key.
    void keepList(const QString &key, NuvoPagedListBase *list);
    // A painted list of the path's ledger entries.
    [[nodiscard]] QWidget *ledgerList(const QString &path, const QString &emptyLabel);
    // The points card, with "积分明细" opening the points tab when showDetails.
    [[nodiscard]] QWidget *pointsBalance(bool showDetails);
    // A card drawn by content from the account, retried from its error panel.
    void addAccountView(QVBoxLayout *column, std::function<QWidget *(const CompanionAccount &)> content);
    // The button, on only while no command runs and unless its "benefitsDisabled" property is set.
    QWidget *commandButton(QWidget *button);

    // A coupon of the coupons tab, or (redemption) a row of the mall's redemption records.
    [[nodiscard]] QWidget *coupon(const CompanionBenefitItem &item, bool redemption);
    // The appeals of benefit records.
    [[nodiscard]] QWidget *appeals();
    void appeal(const QString &type, const QString &id);
    void showRules(const QString &title, const QString &rules);
    // Through the row's guard, asks, then runs the write on yes.
    void confirmThenRun(const QString &guardKey, Confirmation confirmation,
        std::function<QCoro::Task<bool>(CompanionBenefitsState &)> action);

    // Another tab of the benefits page, pushed as a new page.
    void openTab(const QString &tab);
    void push(const QString &location);
    // The withdrawal page; the notice of an application that went through once it closes.
    void withdraw();

private:
    void cancelRedemption(const CompanionBenefitItem &item);

    CompanionBenefitsState &m_state;
    QPointer<AppRouter> m_router;
    Clock &m_clock;
    QPointer<QWidget> m_page;
    QHash<QString, QPointer<NuvoPagedListBase>> m_lists;
    struct AccountView {
        QPointer<CompanionAsyncView> view;
        std::function<QWidget *(const CompanionAccount &)> content;
    };
    QList<AccountView> m_accountViews;
    AsyncValue<CompanionAccount> m_shownAccount = AsyncValue<CompanionAccount>::loading();
    bool m_accountShown = false;
    QList<QPointer<QWidget>> m_commandButtons;
};
