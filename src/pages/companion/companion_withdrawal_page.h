#pragma once

#include "components/common/nuvo_form_errors.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class CompanionAsyncView;
class CompanionRecipientsState;
class CompanionScaffold;
class CompanionWithdrawalState;
class ProviderContainer;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class MineSettingRow;
class NuvoLabel;

// "/companion/benefits/withdrawal": the amount and the payout account of one application; it closes with true
// once the application went through.
class CompanionWithdrawalPage final : public QWidget {
    Q_OBJECT

public:
    CompanionWithdrawalPage(
        std::unique_ptr<CompanionWithdrawalState> state, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~CompanionWithdrawalPage() override;

    // The withdrawal page and "/companion/benefits/recipients" ("?select=1" to choose one).
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionWithdrawalState *state() const { return m_state.get(); }

private:
    void render();
    void submit();
    void chooseRecipient();

    QPointer<AppRouter> m_router;
    std::unique_ptr<CompanionWithdrawalState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_balance = nullptr;
    QWidget *m_recipientHolder = nullptr;
    QVBoxLayout *m_recipientLayout = nullptr;
    QString m_shownRecipient;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_fill = nullptr;
    NuvoLabel *m_error = nullptr;
    // The recipient row and the amount, brought into view with the message after a refused submit.
    NuvoFormErrors m_formErrors;
    QPushButton *m_submit = nullptr;
    QToolButton *m_refresh = nullptr;
    bool m_balanceShown = false;
    bool m_closed = false;
};

// The payout accounts, for viewing or (selection mode) for choosing a verified one: the page closes with it.
class CompanionRecipientsPage final : public QWidget {
    Q_OBJECT

public:
    CompanionRecipientsPage(
        std::unique_ptr<CompanionRecipientsState> state, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~CompanionRecipientsPage() override;

    [[nodiscard]] CompanionRecipientsState *state() const { return m_state.get(); }

private:
    void render();

    QPointer<AppRouter> m_router;
    std::unique_ptr<CompanionRecipientsState> m_state;
    CompanionAsyncView *m_page = nullptr;
};
