/*
 * Holds the state behind a cash withdrawal: the rules on eligibility and amounts, the form with
 * its submission, and the paged list of recipients. The form mirrors the account and the command
 * runner into its view, then checks the account, recipient and amount again on submit before
 * running one command. The recipient list walks forward and back over a stack of cursors and
 * watches the page on top. Amounts are integers in minor units, a hundred to the main unit.
 */
#include "viewmodels/companion/companion_withdrawal_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/shown_page_store.h"
#include "utils/json_read.h"

#include <QPointer>
#include <QRegularExpression>

namespace CompanionWithdrawalRules {

bool eligible(const AsyncValue<CompanionAccount> &account)
{
    // Settledness is tested first, as a reload or failure may leave an old value that must not
    // decide eligibility.
    if (account.isLoading() || account.hasError() || !account.hasValue())
        return false;
    const CompanionAccount &a = account.value();
    return a.cashChannelEnabled && !a.withdrawalRestricted && !a.withdrawalUsedToday
        && a.availableCashMinor >= kStep && a.cashDebtMinor == 0;
}

// Integer division comes first and drops the remainder, so the result is the largest multiple of
// kStep within the balance; zero or a debt gives 0.
qint64 maximum(const CompanionAccount &account)
{
    return account.availableCashMinor <= 0 ? 0 : account.availableCashMinor / kStep * kStep;
}

// Unlike maximum(), this also limits the amount to kCap, so that companionWithdrawalMinor()
// accepts the text. The remainder is padded to two digits: 5 minor units are written "0.05".
QString maximumText(const CompanionAccount &account)
{
    const qint64 amount = std::clamp<qint64>(account.availableCashMinor, 0, kCap) / kStep * kStep;
    return QStringLiteral("%1.%2").arg(amount / 100).arg(amount % 100, 2, 10, QLatin1Char('0'));
}

// The conditions are independent, so several lines can appear together, in this fixed order.
QStringList notices(const CompanionAccount &account, bool withdrawalPage)
{
    QStringList lines;
    if (!account.cashChannelEnabled)
        lines.append(QStringLiteral("提现渠道尚未开放，已有余额和明细可查询。"));
    if (account.withdrawalRestricted)
        lines.append(QStringLiteral("提现资格受限，请联系平台处理。"));
    if (account.withdrawalUsedToday)
        lines.append(QStringLiteral("今日已申请提现，请明日再试。"));
    if (account.cashDebtMinor > 0)
        lines.append(withdrawalPage ? QStringLiteral("存在待抵扣款项，暂不可申请提现。")
                                    : QStringLiteral("存在待抵扣款项，暂不可提现。"));
    return lines;
}

} // namespace CompanionWithdrawalRules

// Parses the text without floating point by joining whole and fraction digits: "12.5" becomes "12"
// and "50", then "1250", so 1250. Signs, a bare point, a third decimal or a value above kCap give
// nullopt. Zero is accepted here and refused by submit().
std::optional<qint64> companionWithdrawalMinor(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]{1,2})?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QStringLiteral("00") : text.mid(point + 1).leftJustified(2, QLatin1Char('0'));
    // Leading zeros say nothing; past the cap's digits the value is above it whatever they are.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    const QString digits = whole + fraction;
    // Eighteen digits always fit in a qint64, so toLongLong() below cannot overflow.
    if (digits.size() > 18)
        return std::nullopt;
    const qint64 value = digits.toLongLong();
    if (value > CompanionWithdrawalRules::kCap)
        return std::nullopt;
    return value;
}

CompanionWithdrawalState::CompanionWithdrawalState(ProviderContainer &container)
    : ScreenStateHolder(CompanionWithdrawalView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
{
    m_account = m_container.listen(companionAccountProvider, [this](const AsyncValue<CompanionAccount> &) { recompute(); });
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    // Fills the first view at once, as the listeners report later changes.
    recompute();
}

CompanionWithdrawalState::~CompanionWithdrawalState() = default;

void CompanionWithdrawalState::recompute()
{
    CompanionWithdrawalView view = state();
    view.account = m_container.read(companionAccountProvider);
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    // An earlier failure is hidden while a new command runs.
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

void CompanionWithdrawalState::setError(const QString &error)
{
    CompanionWithdrawalView view = state();
    view.error = error;
    setState(view);
}

void CompanionWithdrawalState::setAmount(const QString &text)
{
    CompanionWithdrawalView view = state();
    view.amount = text;
    // The message spoke of the old input, so a new amount or recipient clears it.
    view.error.clear();
    setState(view);
}

void CompanionWithdrawalState::fillMaximum()
{
    const CompanionWithdrawalView &view = state();
    if (!view.ready() || view.busy())
        return;
    setAmount(CompanionWithdrawalRules::maximumText(view.account.value()));
}

void CompanionWithdrawalState::setRecipient(const CompanionBenefitItem &recipient)
{
    CompanionWithdrawalView view = state();
    view.recipient = recipient;
    view.error.clear();
    setState(view);
}

void CompanionWithdrawalState::refreshAccount()
{
    if (!state().busy())
        m_container.invalidate(companionAccountProvider);
}

void CompanionWithdrawalState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

// Returns true only when the command succeeded and the holder still exists. Refusals for the
// recipient or amount set an error text; an ineligible account or a submission already under way
// returns false silently.
QCoro::Task<bool> CompanionWithdrawalState::submit()
{
    // The account as it is now, not as the page last drew it.
    const AsyncValue<CompanionAccount> account = m_container.read(companionAccountProvider);
    if (state().submitting || !CompanionWithdrawalRules::eligible(account))
        co_return false;
    const std::optional<CompanionBenefitItem> recipient = state().recipient;
    if (!recipient || recipient->status != QLatin1String("verified")) {
        setError(kChooseRecipient);
        co_return false;
    }
    const std::optional<qint64> amount = companionWithdrawalMinor(state().amount.trimmed());
    // The amount must be a positive multiple of kStep within the balance just read. Text that did
    // not parse, including one above kCap, ends in the same message.
    if (!amount || *amount < CompanionWithdrawalRules::kStep || *amount % CompanionWithdrawalRules::kStep != 0
        || *amount > account.value().availableCashMinor) {
        setError(kBadAmount);
        co_return false;
    }
    CompanionWithdrawalView view = state();
    // Set before the first suspension, so a second press during the command is turned away by the
    // check at the top.
    view.submitting = true;
    setState(view);

    // The version comes from the same account reading that the checks used, so the request names
    // the state it was based on.
    const Json body { { "amount_minor", *amount }, { "recipient_id", JsonRead::toStd(recipient->id) },
        { "expected_version", account.value().version } };
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    QPointer<CompanionWithdrawalState> self(this);
    // The callback holds the repository and body by value and does not touch the holder, which may
    // be destroyed while the command runs.
    auto running = commands->run(QStringLiteral("withdrawal-application"), body, [repository, body](QString key) {
        return repository->command(QStringLiteral("/withdrawals"), body, std::move(key));
    });
    const bool done = co_await std::move(running);
    // From here members may be used only through self, after this test.
    if (!self)
        co_return false;
    // The state is read afresh, since recompute() may have changed it during the wait; writing
    // back the earlier copy would undo that.
    view = self->state();
    view.submitting = false;
    view.submitted = done;
    self->setState(view);
    // A success changes the balance and the withdrawal records, so both are read again; after a
    // failure they are left alone.
    if (done) {
        self->m_container.invalidate(companionAccountProvider);
        self->m_container.invalidate(companionBenefitItemsProvider);
    }
    co_return done;
}

CompanionRecipientsState::CompanionRecipientsState(ProviderContainer &container, bool selecting)
    : ScreenStateHolder(CompanionRecipientsView { selecting, {}, false },
        [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
{
    watchTop();
}

CompanionRecipientsState::~CompanionRecipientsState() = default;

bool CompanionRecipientsState::choosable(const CompanionBenefitItem &recipient)
{
    return recipient.status == QLatin1String("verified");
}

// Subscribes to the page of the last cursor and shows its current value at once. Assigning m_page
// replaces the former subscription, and the key is captured by value so that the callback reads
// the page it was made for. m_cursors must not be empty.
void CompanionRecipientsState::watchTop()
{
    const CompanionBenefitItemsKey key { m_cursors.last(), kPath };
    m_page = m_container.listen(companionBenefitItemsProvider(key),
        [this, key](const AsyncValue<CompanionPage<CompanionBenefitItem>> &) {
            CompanionRecipientsView view = state();
            view.page = m_container.read(companionBenefitItemsProvider(key));
            setShown(view);
        });
    CompanionRecipientsView view = state();
    view.page = m_container.read(companionBenefitItemsProvider(key));
    view.hasPrevious = m_cursors.size() > 1;
    setShown(view);
}

void CompanionRecipientsState::setShown(const CompanionRecipientsView &view)
{
    const auto &page = view.page;
    // Rows are rebuilt only for a settled page that differs from the one they were made from.
    // During loading or after an error the former rows stay, and an equal reload keeps the same
    // store.
    if (!page.isLoading() && !page.hasError() && page.hasValue() && (!m_rows || !(page.value() == m_rowsPage))) {
        m_rowsPage = page.value();
        QList<PagedItem> rows;
        for (const CompanionBenefitItem &recipient : m_rowsPage.items)
            rows.append(PagedItem { recipient.id, QVariant::fromValue(recipient) });
        m_rows = shownPageStore(std::move(rows));
        m_rows->start();
    }
    setState(view);
}

void CompanionRecipientsState::next()
{
    const auto &page = state().page;
    // Without the loading test, a quick second press could push a cursor taken from a page being
    // replaced.
    if (!page.hasValue() || page.isLoading() || !page.value().nextCursor)
        return;
    m_cursors.append(page.value().nextCursor);
    watchTop();
}

void CompanionRecipientsState::previous()
{
    // The first entry is never removed, which keeps last() valid.
    if (m_cursors.size() <= 1)
        return;
    m_cursors.removeLast();
    watchTop();
}

void CompanionRecipientsState::retry()
{
    // Only the page on top is read again; the cursors and the position in the list stay.
    m_container.invalidate(companionBenefitItemsProvider(CompanionBenefitItemsKey { m_cursors.last(), kPath }));
}
