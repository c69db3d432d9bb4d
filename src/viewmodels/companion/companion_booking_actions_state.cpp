/*
 * Turns a booking into its action buttons and carries out the one that is pressed. A static table
 * fixes button order, labels and which button leads; the free functions filter and rank it, and
 * recompute publishes the result whenever the booking or a watched provider changes. A press goes
 * through perform, under an optional guard, to performOnce, which either navigates, hands over to
 * a delegate or code flow, or collects input and sends one command. Each flow can outlast this
 * holder, so it checks a QPointer after a wait before touching members again. Writes carry the
 * version of the booking or grant they were built from.
 */
#include "viewmodels/companion/companion_booking_actions_state.h"

#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "api/im/friend_summary.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/json_read.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "utils/action_guard.h"
#include "utils/text.h"

#include <QPointer>

#include <array>

namespace {

// One row of the action vocabulary. The strings are UTF-16 literals with static lifetime, so rows
// can be compared and pointed to without copying. Among ranked rows the lowest positive rank wins
// the primary place, independently of the row's position in the table.
struct ActionWord {
    const char16_t *code;
    const char16_t *label;
    int rank; // 0: never primary
};

// The vocabulary in the order the secondary buttons follow.
constexpr std::array<ActionWord, 19> kActionWords { {
    { u"revise", u"修改待匹配需求", 0 },
    { u"requote", u"重新核算费用并预约", 1 },
    { u"delegate", u"指定现场联系人", 0 },
    { u"revoke_delegate", u"撤销现场联系人授权", 0 },
    { u"claim", u"抢占预约", 2 },
    { u"withdraw_claim", u"放弃本次抢占", 0 },
    { u"accept", u"确认此人员", 3 },
    { u"reject", u"换一位人员", 0 },
    { u"pay", u"前往付款", 4 },
    { u"confirm_zero_payment", u"确认零实付预约", 5 },
    { u"cancel", u"申请取消", 0 },
    { u"start_code", u"出示开始确认码", 6 },
    { u"end_code", u"出示结束确认码", 7 },
    { u"start", u"验证并开始服务", 8 },
    { u"end", u"验证并结束服务", 9 },
    { u"confirm_complete", u"确认完成服务", 10 },
    { u"change", u"申请改期或加时", 0 },
    { u"dispute", u"申请售后", 0 },
    { u"review", u"评价服务", 11 },
} };

// Finds a row by a linear scan of the table. The pointer refers to static data and never dangles;
// an unknown code gives null, which callers have to check.
const ActionWord *actionWord(const QString &code)
{
    for (const ActionWord &word : kActionWords) {
        if (code == QStringView(word.code))
            return &word;
    }
    return nullptr;
}

// Decides whether a button appears. The booking's own permission is necessary but not sufficient:
// the rules after it only ever hide a permitted action, they never add one.
bool shownAction(const CompanionBooking &booking, const QString &code)
{
    if (!booking.can(code))
        return false;
    const QString &status = booking.status;
    // A direct demand can be changed only while BOOKED. The same condition is tested again in
    // collect, because the booking may move on between drawing the button and pressing it.
    if (code == u"change" && booking.isDirectDemand() && status != u"BOOKED")
        return false;
    // An open dispute hides cancel for every kind of booking, while being IN_SERVICE hides it for
    // direct demands only.
    if (code == u"cancel" && ((booking.isDirectDemand() && status == u"IN_SERVICE") || booking.hasOpenDispute()))
        return false;
    // One open dispute is enough to hide the button; closed ones do not count, so a new dispute
    // can follow a settled one if the booking permits it.
    if (code == u"dispute") {
        for (const CompanionDispute &dispute : booking.disputes) {
            if (dispute.isOpen())
                return false;
        }
    }
    // A booking that already holds a review offers no second one; every other code that got this
    // far is shown.
    return !(code == u"review" && booking.review.has_value());
}

// Builds the button from its code, its label and a flag that is true for cancel and reject only.
CompanionBookingAction buttonOf(const QString &code, const CompanionBooking &booking)
{
    return { code, companionBookingActionLabel(code, booking), code == u"cancel" || code == u"reject" };
}

// The requote and revise routes: the query value percent-encoded, so an id holding "&" or "=" stays one value.
QString withQuery(const QString &path, const char16_t *name, const QString &value)
{
    // The path must not carry a query yet, since the question mark is always added here. Further
    // parameters can then be appended with "&", as the requote route does.
    return path + u'?' + QStringView(name) + u'=' + Text::encodeUriComponent(value);
}

} // namespace

// Takes the label from the table, with one exception that depends on the booking. An unknown code
// gives an empty string rather than failing.
QString companionBookingActionLabel(const QString &code, const CompanionBooking &booking)
{
    // For a direct demand, collect keeps the duration and changes only the start time, so the
    // label promises a new time and leaves out the extension.
    if (code == u"change" && booking.isDirectDemand())
        return QStringLiteral("申请改期");
    const ActionWord *word = actionWord(code);
    return word ? QString::fromUtf16(word->label) : QString();
}

// Walks the table rather than the booking's permissions, so the result has the table's order and
// no duplicates, and a permitted code without a row is left out.
QStringList companionVisibleBookingActions(const CompanionBooking &booking)
{
    QStringList visible;
    for (const ActionWord &word : kActionWords) {
        const QString code = QString::fromUtf16(word.code);
        if (shownAction(booking, code))
            visible.append(code);
    }
    return visible;
}

// Picks the visible code with the lowest positive rank. With pay (4), cancel (0) and start_code
// (6), pay is taken first, cancel is skipped and 6 does not beat 4, so pay leads. Empty when
// nothing visible is ranked, for example with only cancel and dispute.
std::optional<QString> companionPrimaryBookingAction(const QStringList &visible)
{
    std::optional<QString> primary;
    int best = 0;
    for (const QString &code : visible) {
        const ActionWord *word = actionWord(code);
        // A best of 0 means nothing has been picked yet, which works because ranks of 0 are
        // already excluded by the test before it.
        if (word && word->rank > 0 && (best == 0 || word->rank < best)) {
            best = word->rank;
            primary = code;
        }
    }
    return primary;
}

// Subscribes first and then computes the first state from the booking passed in. After the
// initialisers only m_booking may be used, as the parameter has been moved from.
CompanionBookingActionsState::CompanionBookingActionsState(
    ProviderContainer &container, CompanionBooking booking, QObject *parent)
    : StateHolder(CompanionBookingActionsView {}, parent)
    , m_container(container)
    , m_booking(std::move(booking))
{
    // Recomputing on each change of the command runner keeps the busy flag current, including when
    // the running command was started elsewhere.
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    // A direct demand's buttons also wait for its booking's reload, which a list row starts by watching it.
    if (m_booking.isDirectDemand()) {
        m_reload = m_container.listen(
            companionBookingProvider(m_booking.id), [this](const AsyncValue<CompanionBooking> &) { recompute(); });
    }
    recompute();
}

CompanionBookingActionsState::~CompanionBookingActionsState() = default;

void CompanionBookingActionsState::setBooking(CompanionBooking booking)
{
    // The id is fixed for the holder's life: the reload subscription was made for it, and the
    // flows rely on it staying the same across their waits. A booking with another id is ignored.
    if (booking.id != m_booking.id)
        return;
    m_booking = std::move(booking);
    recompute();
}

// Builds a fresh view from the current booking and publishes it whole, so no button from an
// earlier state can linger.
void CompanionBookingActionsState::recompute()
{
    CompanionBookingActionsView view;
    const QStringList visible = companionVisibleBookingActions(m_booking);
    const std::optional<QString> primary = companionPrimaryBookingAction(visible);
    for (const QString &code : visible) {
        view.visible.append(buttonOf(code, m_booking));
        // The primary button is also kept in the visible list but left out of the secondary one.
        // Without a ranked action, all buttons are secondary.
        if (primary && code == *primary)
            view.primary = view.visible.last();
        else
            view.secondary.append(view.visible.last());
    }
    // Busy covers any command of the shared runner, not just this booking's. For a direct demand
    // it also covers the booking being read again, so its buttons wait for the fresh version.
    view.busy = m_container.read(companionCommandsProvider).isLoading()
        || (m_booking.isDirectDemand() && m_container.read(companionBookingProvider(m_booking.id)).isLoading());
    setState(view);
}

// Runs one action, under a guard if there is one. The prompts object is used after waits without
// any check of its own, so it must be valid until the returned task has finished.
QCoro::Task<void> CompanionBookingActionsState::perform(
    QString action, CompanionBookingActionPrompts *prompts, ActionGuard *guard, ActionGuard *modalGuard)
{
    QPointer<CompanionBookingActionsState> self(this);
    auto flow = [self, action, prompts]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto running = self->performOnce(action, prompts);
        co_await std::move(running);
    };
    // Changing a direct demand runs under the separate modal guard; all other actions share the
    // ordinary one.
    ActionGuard *chosen = action == u"change" && m_booking.isDirectDemand() ? modalGuard : guard;
    // Without a guard the flow runs directly, and nothing here stops a second press from starting
    // another run.
    if (!chosen) {
        auto running = flow();
        co_await std::move(running);
        co_return;
    }
    auto guarded = chosen->run(std::move(flow));
    co_await std::move(guarded);
}

// Dispatches by code. The actions handled first return early, and whatever is left takes the
// common route of collecting a payload and sending it. The booking reference is used only before
// the first wait, because setBooking can replace the contents behind it later.
QCoro::Task<void> CompanionBookingActionsState::performOnce(QString action, CompanionBookingActionPrompts *prompts)
{
    const CompanionBooking &booking = m_booking;
    if (action == u"requote") {
        QString path = withQuery(booking.isBuyerOffer() ? QStringLiteral("/companion/demands/new")
                                                        : AppRoutes::companionReservePath(booking.productId),
            u"requote_booking_id", booking.id);
        // The path already has its query by now, hence the "&". For a buyer offer that is no
        // direct demand and has the id 42 it ends in "?requote_booking_id=42&legacy_rule=true".
        if (booking.isBuyerOffer() && !booking.isDirectDemand())
            path += QStringLiteral("&legacy_rule=true");
        prompts->push(path);
        co_return;
    }
    if (action == u"revise") {
        prompts->push(withQuery(booking.isDirectDemand() ? QStringLiteral("/companion/demands/new")
                                                         : AppRoutes::companionReservePath(booking.productId),
            u"booking_id", booking.id));
        co_return;
    }
    if (action == u"pay") {
        prompts->pay();
        co_return;
    }
    if (action == u"delegate") {
        auto running = delegate(prompts);
        co_await std::move(running);
        co_return;
    }
    if (action == u"revoke_delegate") {
        auto running = revokeDelegate();
        co_await std::move(running);
        co_return;
    }
    if (action == u"start_code" || action == u"end_code") {
        // Keeps the part before the underscore: "start_code" becomes "start" and "end_code"
        // becomes "end".
        auto running = code(action.left(action.indexOf(u'_')), prompts);
        co_await std::move(running);
        co_return;
    }
    QPointer<CompanionBookingActionsState> self(this);
    auto collecting = collect(action, prompts);
    std::optional<std::pair<QString, Json>> command = co_await std::move(collecting);
    // No command means that a prompt was dismissed, the input was unusable or the code is unknown.
    // Nothing is sent or invalidated then.
    if (!self || !command)
        co_return;
    auto sending = sendGeneric(command->first, std::move(command->second));
    const bool succeeded = co_await std::move(sending);
    if (!self)
        co_return;
    // Runs after failures too, and before the navigation, so a successful claim opens a booking
    // that has already been invalidated.
    invalidateAfterWrite(succeeded);
    if (action == u"claim" && succeeded)
        prompts->push(AppRoutes::companionBookingPath(m_booking.id));
}

// Asks for whatever the action needs and returns the endpoint's sub-path with its payload, or
// nothing when the flow should stop. It sends nothing itself, so leaving any prompt has no effect
// on the booking.
QCoro::Task<std::optional<std::pair<QString, Json>>> CompanionBookingActionsState::collect(
    QString action, CompanionBookingActionPrompts *prompts)
{
    using Result = std::optional<std::pair<QString, Json>>;
    // A copy, because setBooking may replace the member while a prompt is open. The payload thus
    // keeps the version the user started from: opened at version 7, it still sends 7 after an
    // update to 8.
    const CompanionBooking booking = m_booking;
    Json payload { { "expected_version", booking.version } };
    QPointer<CompanionBookingActionsState> self(this);
    if (action == u"accept" || action == u"reject") {
        payload["decision"] = JsonRead::toStd(action);
        co_return Result { { QStringLiteral("candidate-decisions"), payload } };
    }
    // These need no input, and their sub-path is the code with hyphens: "confirm_zero_payment"
    // becomes "confirm-zero-payment", while "claim" stays as it is.
    if (action == u"claim" || action == u"confirm_zero_payment")
        co_return Result { { QString(action).replace(u'_', u'-'), payload } };
    if (action == u"withdraw_claim" || action == u"confirm_complete") {
        // Completing a direct demand has its own confirmation, but the command sent afterwards is
        // the same for both kinds of booking.
        const CompanionActionConfirmation which = action == u"withdraw_claim" ? CompanionActionConfirmation::WithdrawClaim
            : booking.isDirectDemand()                                        ? CompanionActionConfirmation::CompleteDirectDemand
                                                                              : CompanionActionConfirmation::Complete;
        auto confirming = prompts->confirm(which);
        const bool confirmed = co_await std::move(confirming);
        if (!self || !confirmed)
            co_return std::nullopt;
        if (action == u"withdraw_claim")
            co_return Result { { QStringLiteral("withdraw-claim"), payload } };
        payload["action"] = "confirm_complete";
        co_return Result { { QStringLiteral("fulfillment-events"), payload } };
    }
    if (action == u"cancel" || action == u"dispute") {
        auto asking = prompts->askText({ action == u"cancel" ? QStringLiteral("取消原因") : QStringLiteral("售后说明") });
        const std::optional<QString> reason = co_await std::move(asking);
        if (!self || !reason)
            co_return std::nullopt;
        payload["reason"] = JsonRead::toStd(*reason);
        co_return Result { { action == u"cancel" ? QStringLiteral("cancel") : QStringLiteral("disputes"), payload } };
    }
    // Start and end share the sub-path used by confirm_complete; the action field in the payload
    // tells them apart.
    if (action == u"start" || action == u"end") {
        payload["action"] = JsonRead::toStd(action);
        auto asking = prompts->askText(
            { action == u"start" ? QStringLiteral("开始服务") : QStringLiteral("结束服务"), QStringLiteral("现场用户确认码"), true });
        const std::optional<QString> code = co_await std::move(asking);
        if (!self || !code)
            co_return std::nullopt;
        payload["code"] = JsonRead::toStd(*code);
        co_return Result { { QStringLiteral("fulfillment-events"), payload } };
    }
    // Asks for the rating and then the text. Leaving either prompt drops the whole review, so a
    // rating is never sent alone.
    if (action == u"review") {
        auto choosing = prompts->chooseRating();
        const std::optional<int> rating = co_await std::move(choosing);
        if (!self || !rating)
            co_return std::nullopt;
        auto asking = prompts->askText({ QStringLiteral("评价内容") });
        const std::optional<QString> content = co_await std::move(asking);
        if (!self || !content)
            co_return std::nullopt;
        payload["rating"] = *rating;
        payload["content"] = JsonRead::toStd(*content);
        co_return Result { { QStringLiteral("reviews"), payload } };
    }
    // What is asked depends on the booking. A direct demand picks a new time and keeps its
    // duration; another booking in service keeps its start and enters a new duration; otherwise
    // both are asked. All of them end with a reason.
    if (action == u"change") {
        const bool direct = booking.isDirectDemand();
        const bool inService = booking.status == u"IN_SERVICE";
        if (direct && booking.status != u"BOOKED")
            co_return std::nullopt;
        std::optional<Instant> start;
        if (inService) {
            start = booking.startAt;
        } else {
            auto picking = prompts->pickTime();
            start = co_await std::move(picking);
        }
        if (!self || !start)
            co_return std::nullopt;
        std::optional<QString> minutesText;
        // The unchanged duration goes through the same text form as typed input, so a single parse
        // and range check below serves both cases.
        if (direct) {
            minutesText = QString::number(booking.durationMinutes);
        } else {
            // The number asked for is the total after the change, not the extra time: extending 60
            // minutes by 30 means entering 90.
            auto asking = prompts->askText({ inService ? QStringLiteral("申请加时") : QStringLiteral("申请服务时长"),
                QStringLiteral("变更后的总时长（分钟）"), true });
            minutesText = co_await std::move(asking);
        }
        if (!self || !minutesText)
            co_return std::nullopt;
        bool parsed = false;
        const qint64 minutes = minutesText->toLongLong(&parsed);
        // Empty text, "abc", "1.5" and overflowing numbers fail to parse, and "0" or "-5" fall
        // below 1. Each ends the change without a message, before the reason is asked.
        if (!parsed || minutes < 1)
            co_return std::nullopt;
        std::optional<QString> reason;
        if (direct) {
            auto asking = prompts->rescheduleReason(booking.durationMinutes);
            reason = co_await std::move(asking);
        } else {
            auto asking = prompts->askText({ QStringLiteral("变更原因") });
            reason = co_await std::move(asking);
        }
        if (!self || !reason)
            co_return std::nullopt;
        // The start goes out as an ISO time in UTC. Both fields are always sent, even when only
        // one of them differs from the booking.
        payload["start_at"] = JsonRead::toStd(start->toIsoUtc());
        payload["duration_minutes"] = minutes;
        payload["reason"] = JsonRead::toStd(*reason);
        co_return Result { { QStringLiteral("changes"), payload } };
    }
    co_return std::nullopt;
}

// Sends a collected payload through the shared command runner and passes on whether it succeeded.
// The request callback holds its own copies and the repository, so it does not depend on this
// holder while it runs.
QCoro::Task<bool> CompanionBookingActionsState::sendGeneric(QString subPath, Json payload)
{
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    const QString id = m_booking.id;
    // The command key joins id and sub-path, such as "42-cancel". Accept and reject therefore
    // share one key, and so do start, end and confirm_complete; only their payloads differ.
    auto running = commands->run(id + u'-' + subPath, payload, [repository, id, subPath, payload](QString key) {
        return repository->bookingAction(id, subPath, payload, std::move(key));
    });
    co_return co_await std::move(running);
}

// Marks what the write may have changed as stale. The booking and its changes are invalidated on
// either outcome, the lists here only after a failure.
void CompanionBookingActionsState::invalidateAfterWrite(bool succeeded)
{
    m_container.invalidate(companionBookingProvider(m_booking.id));
    // A write that went through makes the bookings lists read themselves again (the runner's change); one that
    // failed may still have taken effect.
    if (!succeeded) {
        m_container.invalidate(companionBookingsProvider);
        m_container.invalidate(companionFilteredBookingsProvider);
    }
    m_container.invalidate(companionChangesProvider(m_booking.id));
}

// Lets the user pick a contact and grants them access to the booking. Since picking takes time,
// the session and the booking are both checked again afterwards, before anything is sent.
QCoro::Task<void> CompanionBookingActionsState::delegate(CompanionBookingActionPrompts *prompts)
{
    if (!m_booking.can(QStringLiteral("delegate")))
        co_return;
    QPointer<CompanionBookingActionsState> self(this);
    const SessionIdentity before = m_container.read(sessionIdentityProvider);
    auto selecting = prompts->selectDelegate(m_booking);
    const std::optional<FriendSummary> chosen = co_await std::move(selecting);
    if (!self || !chosen)
        co_return;
    // A pick made under one session must not be sent under another, so the flow ends silently if
    // the generation or the user id differs.
    const SessionIdentity after = m_container.read(sessionIdentityProvider);
    if (after.generation != before.generation || after.userId != before.userId)
        co_return;
    // Only a settled, error-free booking that still permits delegation at the same version counts
    // as unchanged. One that is still loading, or is at version 8 while this holder has 7, leads
    // to the notice instead of a command.
    const AsyncValue<CompanionBooking> current = m_container.read(companionBookingProvider(m_booking.id));
    const bool unchanged = !current.isLoading() && !current.hasError() && current.hasValue()
        && current.value().can(QStringLiteral("delegate")) && current.value().version == m_booking.version;
    if (!unchanged) {
        prompts->notice(QStringLiteral("预约状态已变化，请刷新后重试"));
        co_return;
    }
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    const QString id = m_booking.id;
    // The user id is sent as a decimal string, not as a JSON number.
    const Json body { { "expected_version", m_booking.version },
        { "target_user_id", JsonRead::toStd(QString::number(chosen->userId)) } };
    auto running = commands->run(QStringLiteral("delegate-") + id, body, [repository, id, body](QString key) {
        return repository->command(
            QStringLiteral("/bookings/") + companionPathSegment(id) + QStringLiteral("/delegate-grants"), body, std::move(key));
    });
    co_await std::move(running);
    // The runner's result is not looked at: the booking is read again after success and failure
    // alike.
    if (self)
        m_container.invalidate(companionBookingProvider(id));
}

// Withdraws the current grant, if there is one, and then has the booking read again.
QCoro::Task<void> CompanionBookingActionsState::revokeDelegate()
{
    QPointer<CompanionBookingActionsState> self(this);
    const QString id = m_booking.id;
    // Without a grant id there is nothing to revoke and no command runs, yet the booking is still
    // invalidated, which replaces a stale copy.
    if (m_booking.delegateGrantId) {
        const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
        const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
        const QString grant = *m_booking.delegateGrantId;
        // The expected version here is the grant's own, unlike in the other writes, which send the
        // booking's.
        const Json body { { "expected_version", m_booking.delegateGrantVersion } };
        auto running = commands->run(QStringLiteral("revoke-delegate-") + grant, body, [repository, grant, body](QString key) {
            return repository->command(
                QStringLiteral("/delegate-grants/") + companionPathSegment(grant) + QStringLiteral("/revoke"), body, std::move(key));
        });
        co_await std::move(running);
    }
    if (self)
        m_container.invalidate(companionBookingProvider(id));
}

// Requests the start or end confirmation code and shows it. It goes through the command runner
// like a write, but invalidates nothing afterwards.
QCoro::Task<void> CompanionBookingActionsState::code(QString which, CompanionBookingActionPrompts *prompts)
{
    QPointer<CompanionBookingActionsState> self(this);
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    const QString id = m_booking.id;
    const qint64 version = m_booking.version;
    // The command key includes which code is meant, such as "code-42-start", so the start and end
    // requests of one booking have different keys.
    auto running = commands->execute<CompanionCode>(QStringLiteral("code-") + id + u'-' + which,
        Json { { "expected_version", version } },
        [repository, id, version, which](QString key) { return repository->code(id, version, which, std::move(key)); });
    const std::optional<CompanionCode> received = co_await std::move(running);
    // Nothing is shown when no code came back or when the holder has gone in the meantime.
    if (self && received)
        prompts->showCode(which, *received);
}
