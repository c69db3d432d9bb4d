/*
 * Builds the reservation page's view and keeps it in step with the providers, the command runner
 * and the user's inputs. The route fixes one of five modes, and the mode decides whether the
 * product comes from a product read, a list of rules or the prior booking. Setters go through
 * change(), which drops the quote when the pricing body differs, then through recompute(), which
 * rereads the providers and, outside a revision, schedules a quote once a product is known. Work
 * that came due while a command ran is taken up by commandsChanged() when the runner is idle.
 */
#include "viewmodels/companion/companion_reserve_state.h"

#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "viewmodels/companion/companion_coupon_picker_state.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace {

std::optional<QString> reserveQueryValue(const QUrlQuery &query, const QString &key)
{
    // queryItemValue() returns an empty string for a missing key too, so presence is tested first:
    // "requote_booking_id=" gives an empty string, a query without the key gives nullopt.
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// The revision's product: what the booking keeps of it, without an admission limit (so without a window).
CompanionProduct reserveRevisionProduct(const CompanionBooking &booking)
{
    CompanionProduct product;
    product.id = booking.productId;
    product.title = booking.productTitle;
    product.description = QStringLiteral("仅修改时间、人数和需求备注，原服务时长、费用和联系资料保持不变。");
    // The booking's total stands in as the price, since a revision leaves the cost as it was.
    product.priceMinor = booking.totalMinor;
    product.durationMinutes = booking.durationMinutes;
    product.maxAdults = booking.maxAdults;
    product.maxChildren = booking.maxChildren;
    product.advanceMinutes = booking.advanceMinutes;
    product.rules = booking.rules;
    product.serviceType = booking.serviceType;
    product.locationName = booking.locationName;
    product.timezone = booking.timezone;
    // readyToSubmit() accepts only this workflow, so without the line a revision could never be
    // sent.
    product.workflow = QStringLiteral("scheduled_service_v1");
    return product;
}

} // namespace

CompanionReserveRoute CompanionReserveRoute::forProduct(const QString &productId, const QUrlQuery &query)
{
    CompanionReserveRoute route;
    route.productId = productId;
    route.requoteBookingId = reserveQueryValue(query, QStringLiteral("requote_booking_id"));
    if (!route.requoteBookingId)
        route.bookingId = reserveQueryValue(query, QStringLiteral("booking_id"));
    return route;
}

CompanionReserveRoute CompanionReserveRoute::forDemand(const QUrlQuery &query)
{
    CompanionReserveRoute route;
    route.legacyRule = true;
    route.requoteBookingId = reserveQueryValue(query, QStringLiteral("requote_booking_id"));
    return route;
}

// The booking to revise decides first. forProduct() fills bookingId only when there is no requote
// id, and forDemand() never fills it, so routes built by these two cannot ask for a revision and a
// requote at once.
CompanionReserveMode CompanionReserveRoute::mode() const
{
    if (bookingId)
        return CompanionReserveMode::revision;
    if (legacyRule)
        return requoteBookingId ? CompanionReserveMode::offerRequote : CompanionReserveMode::offer;
    return requoteBookingId ? CompanionReserveMode::requote : CompanionReserveMode::newBooking;
}

QString CompanionReserveView::title() const
{
    switch (mode) {
    case CompanionReserveMode::newBooking:
        return QStringLiteral("填写预约");
    case CompanionReserveMode::revision:
        return QStringLiteral("修改待匹配需求");
    case CompanionReserveMode::requote:
        return QStringLiteral("重新核算预约");
    case CompanionReserveMode::offer:
        return QStringLiteral("发布服务需求");
    case CompanionReserveMode::offerRequote:
        return QStringLiteral("重新发布需求");
    }
    return {};
}

// Returns nullopt until the mode's own source is there: the prior booking, a non-empty rule list
// or the product read. Callers take that as "nothing to describe yet", not as an error.
std::optional<CompanionProduct> CompanionReserveView::product() const
{
    if (isRevision()) {
        if (!priorBooking)
            return std::nullopt;
        return reserveRevisionProduct(*priorBooking);
    }
    if (isOffer()) {
        if (!rules.hasValue() || rules.value().items.isEmpty())
            return std::nullopt;
        for (const CompanionProduct &rule : rules.value().items) {
            if (ruleId && rule.id == *ruleId)
                return rule;
        }
        // With no rule chosen, or a chosen id that has left the list after a reload, the first
        // rule applies. The isEmpty() test above is what makes first() valid.
        return rules.value().items.first();
    }
    return productRead.maybeValue();
}

// A list still loading or failed does not count as empty; only a settled read with zero items
// does.
bool CompanionReserveView::noRules() const
{
    return isOffer() && !rules.isLoading() && !rules.hasError() && rules.hasValue() && rules.value().items.isEmpty();
}

bool CompanionReserveView::startValid() const
{
    // A revision has no window to check against, so any chosen start passes; the other modes need
    // a window that contains it.
    return startAt && (isRevision() || (window && window->contains(*startAt)));
}

std::optional<qint64> CompanionReserveView::offerMinor() const
{
    return companionOfferMinor(offer);
}

std::optional<QString> CompanionReserveView::contactNameError() const
{
    if (contactName.trimmed().isEmpty())
        return QStringLiteral("请填写联系姓名");
    return std::nullopt;
}

std::optional<QString> CompanionReserveView::contactPhoneError() const
{
    // The pattern is anchored at both ends, so the trimmed text must be exactly eleven digits
    // starting with 1; a country prefix or inner spaces fail. Being static, it is compiled once.
    static const QRegularExpression phone(QRegularExpression::anchoredPattern(QStringLiteral("1[0-9]{10}")));
    if (!phone.match(contactPhone.trimmed()).hasMatch())
        return QStringLiteral("请填写有效手机号");
    return std::nullopt;
}

std::optional<QString> CompanionReserveView::offerError() const
{
    if (isOffer() && !offerValid())
        return QStringLiteral("请输入 0.01 至 1000000 元，最多两位小数");
    return std::nullopt;
}

std::optional<QString> CompanionReserveView::peopleError(bool adultsRow) const
{
    const std::optional<CompanionProduct> shown = product();
    // Without a product there is no limit to compare with, so no error is reported yet.
    if (!shown)
        return std::nullopt;
    const qint64 value = adultsRow ? adults : children;
    // At least one adult is required but children may be zero. With maxAdults 4, the values 1 to 4
    // pass while 0 and 5 give the error. The check matters after a product reload, which can lower
    // a limit below the number already chosen.
    const qint64 minimum = adultsRow ? 1 : 0;
    const qint64 maximum = adultsRow ? shown->maxAdults : shown->maxChildren;
    if (value < minimum || value > maximum)
        return QStringLiteral("请按当前服务人数上限重新选择") + (adultsRow ? QStringLiteral("成人") : QStringLiteral("儿童"))
            + QStringLiteral("数量");
    return std::nullopt;
}

bool CompanionReserveView::formValid() const
{
    return !contactNameError() && !contactPhoneError() && !offerError() && !peopleError(true) && !peopleError(false);
}

std::optional<QString> CompanionReserveView::startNotice() const
{
    if (isRevision() || startValid())
        return std::nullopt;
    // A missing window is reported before a missing start, because no choice of time could help
    // then. The last message is left for a start that was chosen but lies outside the window,
    // which can happen as recompute() derives the window from the current time.
    if (!window)
        return QStringLiteral("当前服务暂无可预约时间，请返回选择其他服务。");
    if (!startAt)
        return QStringLiteral("请选择出行日期与时间，费用将自动核算。");
    return QStringLiteral("所选时间已不可预约，请重新选择出行时间。");
}

QString CompanionReserveView::dateText() const
{
    if (!startAt)
        return QStringLiteral("请选择日期");
    // The day is taken in Beijing time, not the device's zone: an instant of 31 March 16:30 UTC is
    // shown as 4月1日, and timeText() gives 00:30 for it.
    const QDate day = startAt->toBeijing().date();
    return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

QString CompanionReserveView::timeText() const
{
    if (!startAt)
        return QStringLiteral("请选择时间");
    return startAt->toBeijing().time().toString(QStringLiteral("HH:mm"));
}

QString CompanionReserveView::hintText() const
{
    if (commandRunning && !isRevision())
        return QStringLiteral("正在核算费用…");
    return QStringLiteral("确认人员后再支付");
}

// Contact and head-count errors are left to formValid(). A requote also waits for its prior
// booking, and a running command blocks every mode.
bool CompanionReserveView::readyToSubmit() const
{
    const std::optional<CompanionProduct> shown = product();
    return shown && shown->workflow == QLatin1String("scheduled_service_v1") && !commandRunning && agreed && startValid()
        && !(isOffer() && !offerValid()) && !(isRequote() && !priorBooking);
}

CompanionReserveView::ButtonAction CompanionReserveView::buttonAction() const
{
    // A kept body outranks all else: while locked, the only possible action is sending it again,
    // whatever the product, window or agreement now say.
    if (locked)
        return commandRunning ? ButtonAction::none : ButtonAction::resend;
    // Tested before readyToSubmit() so that a new quote can be asked for without the agreement
    // ticked: a valid start with quoteRetry set and agreed false still gives quote.
    if (!commandRunning && startValid() && quoteRetry && !isRevision())
        return ButtonAction::quote;
    if (!readyToSubmit())
        return ButtonAction::none;
    if (isRevision())
        return ButtonAction::revise;
    if (quote)
        return ButtonAction::submit;
    if (quoteRetry)
        return ButtonAction::quote;
    return ButtonAction::none;
}

QString CompanionReserveView::buttonLabel() const
{
    // A revision has no quote step, so it is answered before the quote is looked at.
    if (isRevision())
        return QStringLiteral("确认并更新需求");
    if (!quote)
        return quoteRetry ? QStringLiteral("重新核算费用") : QStringLiteral("等待费用核算");
    if (isRequote())
        return QStringLiteral("确认新费用并重新预约");
    if (isOffer())
        return QStringLiteral("确认报价并发布需求");
    return QStringLiteral("确认费用并发布预约");
}

// The mode goes into the state before any listener is attached, because recompute() and the choice
// of subscriptions both branch on it. The closing recompute() fills the first view without waiting
// for a provider to change, and the prior booking is loaded last, only for a revision or requote.
CompanionReserveState::CompanionReserveState(ProviderContainer &container, CompanionReserveRoute route, Clock &clock)
    : ScreenStateHolder(CompanionReserveView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_route(std::move(route))
    , m_clock(clock)
    , m_quoteTimer(clock.createTimer())
    , m_expiryTimer(clock.createTimer())
{
    CompanionReserveView view;
    view.mode = m_route.mode();
    setState(view);
    connect(m_quoteTimer.get(), &ClockTimer::timeout, this, [this] {
        // No signature means there is no complete set of inputs to price, so the tick is dropped.
        if (!m_signature)
            return;
        // The tick is remembered rather than lost; commandsChanged() asks for the quote when the
        // runner is idle.
        if (state().commandRunning) {
            m_quoteDue = true;
            return;
        }
        fireAndForget(getQuote());
    });
    connect(m_expiryTimer.get(), &ClockTimer::timeout, this, [this] {
        // A kept body is sent as it was; its quote is the server's to judge.
        if (m_kept)
            return;
        CompanionReserveView next = state();
        // Only the quote goes, the inputs stay. With quoteRetry set and the start still valid,
        // buttonAction() offers a new quote.
        next.quote.reset();
        next.quoteRetry = true;
        setState(next);
    });
    if (view.isOffer())
        m_rules = m_container.listen(
            companionDemandOptionsProvider, [this](const AsyncValue<CompanionPage<CompanionProduct>> &) { recompute(); });
    else if (!view.isRevision())
        m_product = m_container.listen(
            companionProductProvider(m_route.productId), [this](const AsyncValue<CompanionProduct> &) { recompute(); });
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { commandsChanged(); });
    recompute();
    if (view.isRevision() || view.isRequote())
        fireAndForget(loadOriginal());
}

CompanionReserveState::~CompanionReserveState() = default;

// The id is percent-encoded so that it stays one query value: "a&b" becomes "a%26b". Without a
// requote id the value is empty.
QString CompanionReserveState::otherServicePath() const
{
    return QStringLiteral("/companion?requote_booking_id=")
        + QString::fromLatin1(QUrl::toPercentEncoding(m_route.requoteBookingId.value_or(QString())));
}

// Rebuilds what the view takes from outside, leaving the inputs alone. The provider read must come
// before product(), which looks at it, and product() before the window, which is worked out from
// that product and the clock's present time.
void CompanionReserveState::recompute()
{
    CompanionReserveView view = state();
    if (view.isOffer())
        view.rules = m_container.read(companionDemandOptionsProvider).copyWithPrevious(view.rules);
    else if (!view.isRevision())
        view.productRead = m_container.read(companionProductProvider(m_route.productId)).copyWithPrevious(view.productRead);
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    view.commandFailure = commands.hasError() ? commands.error() : nullptr;
    const std::optional<CompanionProduct> shown = view.product();
    view.window = shown ? CompanionBookingWindow::forProduct(*shown, m_clock.now()) : std::nullopt;
    setState(view);
    // A revision keeps its cost, so it is never quoted. Provider and command changes pass here
    // too, not only edits.
    if (!view.isRevision() && shown)
        scheduleQuote();
}

void CompanionReserveState::change(const std::function<void(CompanionReserveView &)> &edit, bool clearsQuote)
{
    // The page disables its inputs while a command runs, but a sheet opened before may still answer: its choice
    // counts. A kept body takes no change at all.
    if (state().locked)
        return;
    // The pricing body is serialised before the edit and again after it. pricingBody() works from
    // the stored state, so the edited view has to be set before the second reading or the two
    // texts would always match.
    const QString before = JsonRead::dumpCompact(pricingBody());
    CompanionReserveView view = state();
    edit(view);
    setState(view);
    // Choosing what was chosen already (the same coupon, minute or amount) keeps the quote and its schedule: only
    // other pricing inputs make the quote shown a stale one.
    if (clearsQuote && JsonRead::dumpCompact(pricingBody()) != before) {
        CompanionReserveView cleared = state();
        cleared.quote.reset();
        setState(cleared);
        // A pending tick was meant for the old inputs; recompute() below schedules anew for the
        // changed ones.
        m_quoteTimer->stop();
    }
    recompute();
}

void CompanionReserveState::setStartAt(std::optional<Instant> startAt)
{
    change([&](CompanionReserveView &view) { view.startAt = startAt; }, true);
}

void CompanionReserveState::setAdults(int adults)
{
    change([&](CompanionReserveView &view) { view.adults = adults; }, true);
}

void CompanionReserveState::setChildren(int children)
{
    change([&](CompanionReserveView &view) { view.children = children; }, true);
}

void CompanionReserveState::setCoupon(std::optional<CompanionSelectableCoupon> coupon)
{
    change([&](CompanionReserveView &view) { view.coupon = std::move(coupon); }, true);
}

// Compares with the product in effect, not with ruleId, so picking the first rule while none is
// chosen changes nothing and keeps the inputs.
void CompanionReserveState::setRule(const QString &ruleId)
{
    const std::optional<CompanionProduct> current = state().product();
    if (state().locked || (current && current->id == ruleId))
        return;
    // The expiry belongs to the former rule's quote; left running, it could mark the new rule as
    // needing a retry.
    m_expiryTimer->stop();
    change(
        [&](CompanionReserveView &view) {
            view.ruleId = ruleId;
            // Start, coupon and head counts were chosen under the former rule's window, price and
            // limits, so they return to their defaults in the same edit and cause one recompute,
            // not five.
            view.startAt.reset();
            view.coupon.reset();
            view.adults = 1;
            view.children = 0;
        },
        true);
}

void CompanionReserveState::setOffer(const QString &text)
{
    change([&](CompanionReserveView &view) { view.offer = text; }, true);
}

void CompanionReserveState::setAgreed(bool agreed)
{
    // Agreement, contact fields and notes pass false, so editing them never drops the quote.
    change([&](CompanionReserveView &view) { view.agreed = agreed; }, false);
}

void CompanionReserveState::setContactName(const QString &text)
{
    change([&](CompanionReserveView &view) { view.contactName = text; }, false);
}

void CompanionReserveState::setContactPhone(const QString &text)
{
    change([&](CompanionReserveView &view) { view.contactPhone = text; }, false);
}

void CompanionReserveState::setNotes(const QString &text)
{
    change([&](CompanionReserveView &view) { view.notes = text; }, false);
}

void CompanionReserveState::reload()
{
    const CompanionReserveView &view = state();
    // A missing prior booking comes first, since a requote cannot be submitted without it. Once it
    // is there, a requote falls through to reloading its rules or product.
    if (view.isRevision() || (view.isRequote() && !view.priorBooking))
        fireAndForget(loadOriginal());
    else if (view.isOffer())
        m_container.invalidate(companionDemandOptionsProvider);
    else
        m_container.invalidate(companionProductProvider(m_route.productId));
}

void CompanionReserveState::dismissCommandError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

std::unique_ptr<CompanionCouponPickerState> CompanionReserveState::makeCouponPicker() const
{
    const std::optional<CompanionProduct> shown = state().product();
    std::optional<QString> selected;
    if (state().coupon)
        selected = state().coupon->item.id;
    // Before a product is known, the picker gets the route's product id and a price of 0.
    return std::make_unique<CompanionCouponPickerState>(m_container, m_clock, shown ? shown->id : m_route.productId,
        shown ? shown->priceMinor : 0, std::move(selected));
}

// recompute() runs first so that commandRunning below is current. One call takes up at most one
// postponed task, and the prior booking goes before the quote.
void CompanionReserveState::commandsChanged()
{
    recompute();
    if (!state().commandRunning && m_loadDue) {
        m_loadDue = false;
        QPointer<CompanionReserveState> self(this);
        // Queued, so the load starts after the current notification has unwound. The guard and the
        // priorBooking test are evaluated then, as the holder may be gone or the booking loaded by
        // that time.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && !self->state().priorBooking)
                    fireAndForget(self->loadOriginal());
            },
            Qt::QueuedConnection);
        // m_quoteDue stays set for a later call, so the load does not swallow a waiting quote.
        return;
    }
    if (state().commandRunning || !m_quoteDue)
        return;
    // Cleared before queueing, so further notifications do not queue the same request again.
    m_quoteDue = false;
    // After the runner's own turn: the command that just ended still finishes its caller first.
    QPointer<CompanionReserveState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // Checked again on delivery: the inputs may have become incomplete or a quote may have
            // arrived meanwhile.
            if (self && self->m_signature && !self->state().quote)
                fireAndForget(self->getQuote());
        },
        Qt::QueuedConnection);
}
