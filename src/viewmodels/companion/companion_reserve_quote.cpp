// The reservation's quotes and writes: the pricing body and its signature, the debounced quote and its expiry,
// create, requote, revise and the load of the prior booking.
#include "viewmodels/companion/companion_reserve_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "constants/routes/app_routes.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <QPointer>

#include <algorithm>

namespace {

// This text serves as an equality test: the signature, the body sent and the current inputs are
// compared as strings, so all of them must come from pricingBody and this function.
QString reserveJsonText(const Json &body)
{
    return JsonRead::dumpCompact(body);
}

} // namespace

// Builds both the body sent for a quote and the source of the signature. An input that affects the
// price has to appear here, or changing it would leave an outdated quote in place. An offer names
// the pricing rule, its version and the offered price; otherwise the route's product id is enough.
// Missing values become null, so this can be called on an incomplete form.
Json CompanionReserveState::pricingBody() const
{
    const CompanionReserveView &view = state();
    const std::optional<CompanionProduct> shown = view.product();
    Json body = Json::object();
    if (view.isOffer()) {
        body["pricing_rule_id"] = shown ? Json(JsonRead::toStd(shown->id)) : Json(nullptr);
        body["expected_rule_version"] = shown ? Json(shown->version) : Json(nullptr);
        const std::optional<qint64> offer = view.offerMinor();
        body["offered_price_minor"] = offer ? Json(*offer) : Json(nullptr);
    } else {
        body["product_id"] = JsonRead::toStd(m_route.productId);
    }
    body["start_at"] = view.startAt ? Json(JsonRead::toStd(view.startAt->toIsoUtc())) : Json(nullptr);
    body["adults"] = view.adults;
    body["children"] = view.children;
    if (view.coupon)
        body["coupon_id"] = JsonRead::toStd(view.coupon->item.id);
    return body;
}

// Gives no signature while the inputs cannot be priced. The window is taken from the current time,
// so the same inputs can lose their signature once the chosen start falls outside it.
std::optional<QString> CompanionReserveState::pricingSignature() const
{
    const CompanionReserveView &view = state();
    const std::optional<CompanionProduct> shown = view.product();
    if (!shown || (view.isOffer() && !view.offerValid()) || !view.startAt)
        return std::nullopt;
    const std::optional<CompanionBookingWindow> window = CompanionBookingWindow::forProduct(*shown, m_clock.now());
    if (!window || !window->contains(*view.startAt))
        return std::nullopt;
    // With maxAdults at 2, a party of 3 adults ends here and no quote is scheduled.
    if (view.adults < 1 || view.adults > shown->maxAdults || view.children > shown->maxChildren)
        return std::nullopt;
    return reserveJsonText(pricingBody());
}

// Meant to run after input changes. An equal signature, including none before and none now, leaves
// the held quote and both timers alone.
void CompanionReserveState::scheduleQuote()
{
    const std::optional<QString> signature = pricingSignature();
    if (signature == m_signature)
        return;
    m_signature = signature;
    // Both timers belong to the old inputs: one would request their quote, the other would expire
    // it.
    m_quoteTimer->stop();
    m_expiryTimer->stop();
    m_quoteDue = false;
    CompanionReserveView view = state();
    view.quote.reset();
    view.quoteRetry = false;
    setState(view);
    // Each change of signature restarts the delay, so quick edits lead to a single request for the
    // last inputs.
    if (m_signature)
        m_quoteTimer->start(kQuoteDelay, true);
}

QCoro::Task<void> CompanionReserveState::getQuote()
{
    const std::optional<CompanionProduct> shown = selectedProduct();
    // While a write of unknown outcome is kept for resending, no new quote is fetched.
    if (!shown || !state().startAt || m_kept)
        co_return;
    const std::optional<CompanionBookingWindow> window = CompanionBookingWindow::forProduct(*shown, m_clock.now());
    if (!window || !window->contains(*state().startAt))
        co_return;
    // The runner takes one command at a time, so the wish for a quote is only noted in m_quoteDue.
    if (state().commandRunning) {
        m_quoteDue = true;
        co_return;
    }
    // The body is fixed before the wait, so that the answer can be matched against the inputs as
    // they are then.
    const Json body = pricingBody();
    const bool offer = state().isOffer();
    CompanionReserveView view = state();
    view.quoteRetry = false;
    view.quoting = true;
    setState(view);

    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    QPointer<CompanionReserveState> self(this);
    auto quoting = commands->execute<CompanionQuote>(offer ? QStringLiteral("demand-quote") : QStringLiteral("quote"), body,
        [repository, body, offer](QString key) {
            return offer ? repository->demandQuote(body, std::move(key)) : repository->quote(body, std::move(key));
        });
    const std::optional<CompanionQuote> quote = co_await std::move(quoting);
    // The holder may be gone after the wait; its members may be used only past this check.
    if (!self)
        co_return;
    {
        // The state is read afresh, because writing back the view from before the wait would undo
        // edits made meanwhile.
        CompanionReserveView done = self->state();
        done.quoting = false;
        self->setState(done);
    }
    const QString sent = reserveJsonText(body);
    // The quote must have arrived, still be valid and match the current inputs. If 2 adults were
    // sent and the form now says 3, the texts differ and the quote is dropped.
    if (quote && !quote->isExpiredAt(m_clock.now()) && reserveJsonText(pricingBody()) == sent) {
        holdQuote(*quote);
        co_return;
    }
    // A quote for inputs that changed meanwhile goes without a trace: the new inputs have their own schedule.
    if (m_signature == sent) {
        // The inputs are still those sent, yet no usable quote came: the request failed or its
        // quote had already expired. Only then is a retry offered.
        CompanionReserveView failed = state();
        failed.quoteRetry = true;
        setState(failed);
    }
}

// Expects a quote with expiresAt set, and replaces any expiry timer of an earlier quote.
void CompanionReserveState::holdQuote(const CompanionQuote &quote)
{
    CompanionReserveView view = state();
    view.quote = quote;
    view.quoteRetry = false;
    setState(view);
    m_expiryTimer->stop();
    const std::chrono::microseconds left = *quote.expiresAt - m_clock.now();
    // A negative remainder becomes zero, so the timer is never started with a negative time. The
    // cast cuts fractions: 1,500,900 microseconds give 1500 ms.
    m_expiryTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(std::max(left, std::chrono::microseconds(0))), true);
}

// The view decides what the button does. A quote returns an empty outcome because its result
// appears in the state; the writes return a location, a message or nothing.
QCoro::Task<CompanionReserveOutcome> CompanionReserveState::press()
{
    switch (state().buttonAction()) {
    case CompanionReserveView::ButtonAction::quote:
        co_await getQuote();
        co_return CompanionReserveOutcome {};
    case CompanionReserveView::ButtonAction::submit:
        co_return co_await submit();
    case CompanionReserveView::ButtonAction::revise:
        co_return co_await revise();
    case CompanionReserveView::ButtonAction::resend: {
        // Copied because send resets or replaces m_kept before it ends. The same key and body go
        // out again, not ones rebuilt from the form.
        const Kept kept = *m_kept;
        co_return co_await send(kept.key, kept.body, kept.requote);
    }
    case CompanionReserveView::ButtonAction::none:
        break;
    }
    co_return CompanionReserveOutcome {};
}

QCoro::Task<CompanionReserveOutcome> CompanionReserveState::submit()
{
    CompanionReserveView view = state();
    view.validated = true;
    setState(view);
    if (!view.formValid() || !view.quote)
        co_return CompanionReserveOutcome {};
    // The signature must match the current inputs, so a quote for older ones is not submitted. An
    // empty signature equals no text and stops here as well.
    if (reserveJsonText(pricingBody()) != m_signature)
        co_return CompanionReserveOutcome {};
    if (view.isRequote() && !view.priorBooking)
        co_return CompanionReserveOutcome {};
    const std::optional<CompanionProduct> shown = selectedProduct();
    // Checked again because time has passed since the quote, and a start that was bookable then
    // may have left the window.
    const std::optional<CompanionBookingWindow> window
        = shown ? CompanionBookingWindow::forProduct(*shown, m_clock.now()) : std::nullopt;
    if (!view.startAt || !window || !window->contains(*view.startAt)) {
        CompanionReserveView cleared = state();
        // The quote was priced for this start, so both go together.
        cleared.quote.reset();
        cleared.startAt.reset();
        setState(cleared);
        recompute();
        co_return CompanionReserveOutcome {};
    }
    // The clock decides here, without relying on the expiry timer having fired already.
    if (view.quote->isExpiredAt(m_clock.now())) {
        CompanionReserveView expired = state();
        expired.quote.reset();
        expired.quoteRetry = true;
        setState(expired);
        co_return CompanionReserveOutcome { std::nullopt, kQuoteExpired };
    }
    // No price is sent: the quote's id stands for the priced inputs. A requote adds only the prior
    // booking's version, while a new booking adds contact details and notes.
    Json body { { "quote_id", JsonRead::toStd(view.quote->id) } };
    if (view.isRequote()) {
        body["expected_version"] = view.priorBooking->version;
        co_return co_await send(QStringLiteral("requote-") + *m_route.requoteBookingId, body, true);
    }
    body["contact_name"] = JsonRead::toStd(view.contactName.trimmed());
    body["contact_phone"] = JsonRead::toStd(view.contactPhone.trimmed());
    body["notes"] = JsonRead::toStd(view.notes.trimmed());
    co_return co_await send(QStringLiteral("create-booking"), body, false);
}

// Needs no quote, but does need the prior booking that loadOriginal puts in the state, since its
// version goes along. Contact details are not part of the body.
QCoro::Task<CompanionReserveOutcome> CompanionReserveState::revise()
{
    CompanionReserveView view = state();
    view.validated = true;
    setState(view);
    if (!view.formValid() || !view.priorBooking || !view.startAt)
        co_return CompanionReserveOutcome {};
    Json body = Json::object();
    body["expected_version"] = view.priorBooking->version;
    body["start_at"] = JsonRead::toStd(view.startAt->toIsoUtc());
    body["adults"] = view.adults;
    body["children"] = view.children;
    body["notes"] = JsonRead::toStd(view.notes.trimmed());
    co_return co_await send(QStringLiteral("revise-") + *m_route.bookingId, body, false);
}

// The common end of create, requote, revise and resend. The path comes from the route and the
// requote flag: a plain create posts to /bookings, a requote to /bookings/{id}/requote.
QCoro::Task<CompanionReserveOutcome> CompanionReserveState::send(QString key, Json body, bool requote)
{
    // Path ids are one encoded segment; the command key keeps the raw id.
    QString path = QStringLiteral("/bookings");
    std::optional<QString> previous;
    if (requote) {
        previous = m_route.requoteBookingId;
        path += u'/' + companionPathSegment(*previous) + QStringLiteral("/requote");
    } else if (m_route.bookingId) {
        previous = m_route.bookingId;
        path += u'/' + companionPathSegment(*previous) + QStringLiteral("/revise");
    }
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    QPointer<CompanionReserveState> self(this);
    auto writing = commands->execute<CompanionBooking>(key, body, [repository, path, body](QString idempotencyKey) {
        return repository->write<CompanionBooking>(path, body, std::move(idempotencyKey), &CompanionBooking::fromJson);
    });
    const std::optional<CompanionBooking> booking = co_await std::move(writing);
    if (!self)
        co_return CompanionReserveOutcome {};
    CompanionReserveView view = state();
    if (booking) {
        m_kept.reset();
        view.locked = false;
        setState(view);
        // The bookings lists read themselves again on the runner's change.
        m_container.invalidate(companionBookingProvider(booking->id));
        // The earlier booking's read is outdated too, even if the answer carries a different id.
        if (previous)
            m_container.invalidate(companionBookingProvider(*previous));
        co_return CompanionReserveOutcome { AppRoutes::companionBookingPath(booking->id), std::nullopt };
    }
    const AsyncValue<std::monostate> after = commands->state();
    // Without a value or an error nothing is known to have changed, so a kept write and the lock
    // stay as they were.
    if (!after.hasError())
        co_return CompanionReserveOutcome {};
    // Unknown outcome: the service may hold the booking already, so only this body goes again, under its key.
    if (companionCommandOutcomeUnknown(after.error())) {
        m_kept = Kept { key, body, requote };
        view.locked = true;
    } else {
        // The outcome is known to be a failure, so nothing has to be resent and the form is
        // unlocked for changes.
        m_kept.reset();
        view.locked = false;
    }
    setState(view);
    co_return CompanionReserveOutcome {};
}

// Fills the form from the booking being revised or, failing that, the one being requoted.
QCoro::Task<void> CompanionReserveState::loadOriginal()
{
    const QString id = m_route.bookingId.value_or(m_route.requoteBookingId.value_or(QString()));
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    // The runner takes one command at a time: a load refused for another one is made once that one ended.
    if (commands->isRunning()) {
        m_loadDue = true;
        co_return;
    }
    QPointer<CompanionReserveState> self(this);
    // A read sent through the command runner, so it occupies the runner like a write. The key
    // handed to the callback is unused, as reading needs none.
    auto loading = commands->execute<CompanionBooking>(QStringLiteral("read-revision"), Json { { "id", JsonRead::toStd(id) } },
        [repository, id](QString) { return repository->booking(id); });
    const std::optional<CompanionBooking> booking = co_await std::move(loading);
    if (!self)
        co_return;
    CompanionReserveView view = state();
    if (!booking) {
        const AsyncValue<std::monostate> after = commands->state();
        // The failure is copied into the view, where it stays until a later load succeeds.
        if (after.hasError())
            view.priorLoadFailure = after.error();
        setState(view);
        recompute();
        co_return;
    }
    view.priorLoadFailure = nullptr;
    view.priorBooking = booking;
    // Turns minor units into the text of the offer field. The remainder is padded to two digits:
    // 12805 gives 128 and 05, so "128.05" rather than "128.5".
    if (view.isOffer())
        view.offer = QStringLiteral("%1.%2").arg(booking->totalMinor / 100).arg(booking->totalMinor % 100, 2, 10, QLatin1Char('0'));
    view.startAt = booking->startAt;
    view.adults = int(booking->adults);
    view.children = int(booking->children);
    view.contactName = booking->contactName;
    view.contactPhone = booking->contactPhone;
    view.notes = booking->notes;
    setState(view);
    recompute();
}
