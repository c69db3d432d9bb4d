#pragma once

#include "api/companion/companion_account.h"
#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class PagedStore;
class ProviderContainer;

// The withdrawal rules of the companion cash account, in fen.
namespace CompanionWithdrawalRules {
inline constexpr qint64 kStep = 10000;
inline constexpr qint64 kCap = 1'000'000'000'000;
// The six conditions: loaded, channel open, not restricted, not used today, at least 100 yuan, no debt.
[[nodiscard]] bool eligible(const AsyncValue<CompanionAccount> &account);
// The largest multiple of 100 yuan not above the available cash.
[[nodiscard]] qint64 maximum(const CompanionAccount &account);
// The amount "提取可提金额" writes: the maximum, within 0 and the cap, as yuan with two decimals.
[[nodiscard]] QString maximumText(const CompanionAccount &account);
// Why withdrawal is closed, each line only when it applies: as the income tab words them, or the withdrawal page
// ("暂不可申请提现").
[[nodiscard]] QStringList notices(const CompanionAccount &account, bool withdrawalPage);
} // namespace CompanionWithdrawalRules

// An amount typed in yuan as fen: digits, optionally a point and one or two digits; none for anything else and
// above the cap.
[[nodiscard]] std::optional<qint64> companionWithdrawalMinor(const QString &text);

struct CompanionWithdrawalView final {
    AsyncValue<CompanionAccount> account;
    std::optional<CompanionBenefitItem> recipient;
    QString amount;
    QString error;
    bool submitting = false;
    bool commandRunning = false;
    std::exception_ptr commandFailure;
    // Set once the application went through: the page closes with yes.
    bool submitted = false;

    [[nodiscard]] bool busy() const { return submitting || commandRunning; }
    [[nodiscard]] bool ready() const { return CompanionWithdrawalRules::eligible(account); }

    friend bool operator==(const CompanionWithdrawalView &, const CompanionWithdrawalView &) = default;
};

// The withdrawal page: the amount, the chosen payout account, the validation and the application through the
// companion command runner.
class CompanionWithdrawalState final : public ScreenStateHolder<CompanionWithdrawalView> {
    Q_OBJECT

public:
    static inline const QString kChooseRecipient = QStringLiteral("请选择已核验收款账户");
    static inline const QString kBadAmount = QStringLiteral("请输入不超过可提现余额的100元整数倍");

    // The container must outlive the holder.
    explicit CompanionWithdrawalState(ProviderContainer &container);
    ~CompanionWithdrawalState() override;

    void setAmount(const QString &text);
    void fillMaximum();
    void setRecipient(const CompanionBenefitItem &recipient);
    void refreshAccount();
    void dismissError();
    // Validates and sends; whether the application went through.
    QCoro::Task<bool> submit();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    void setError(const QString &error);

    ProviderContainer &m_container;
    ProviderSubscription m_account;
    ProviderSubscription m_commands;
};

struct CompanionRecipientsView final {
    bool selecting = false;
    AsyncValue<CompanionPage<CompanionBenefitItem>> page;
    bool hasPrevious = false;

    friend bool operator==(const CompanionRecipientsView &, const CompanionRecipientsView &) = default;
};

// The payout accounts, one page at a time over a stack of cursors.
class CompanionRecipientsState final : public ScreenStateHolder<CompanionRecipientsView> {
    Q_OBJECT

public:
    static inline const QString kPath = QStringLiteral("/withdrawal-recipients");

    CompanionRecipientsState(ProviderContainer &container, bool selecting);
    ~CompanionRecipientsState() override;

    [[nodiscard]] static bool choosable(const CompanionBenefitItem &recipient);
    void next();
    void previous();
    void retry();

    // The rows of the page shown, in the server's order: a store of the page as it was read, made anew whenever
    // another page is shown (a page is replaced, never extended), already started; null before the first page came.
    [[nodiscard]] const std::shared_ptr<PagedStore> &rows() const { return m_rows; }

protected:
    void showActionError(const QString &) override {}

private:
    void watchTop();
    void setShown(const CompanionRecipientsView &view);

    ProviderContainer &m_container;
    QList<std::optional<QString>> m_cursors { std::nullopt };
    ProviderSubscription m_page;
    std::shared_ptr<PagedStore> m_rows;
    CompanionPage<CompanionBenefitItem> m_rowsPage;
};
