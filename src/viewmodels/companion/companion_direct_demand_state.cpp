/*
 * Runs the form with which a buyer publishes a service demand, revises a waiting one or publishes
 * it again at a new quote. The view judges the form by mode: a revision is measured against the
 * original booking, the other two against the loaded options. submit() checks the form, takes a
 * quote unless revising, builds the body and passes it to writeDemand(). For quoted modes that
 * body is kept as a pending write together with a snapshot of the options, so that when the
 * outcome is unknown the next submit() sends the same body again instead of taking a new quote.
 */
#include "viewmodels/companion/companion_direct_demand_state.h"

#include "api/companion/companion_input_rules.h"
#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "utils/clock.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

using Field = CompanionDirectDemandForm::Field;

QString demandRangeMessage(qint64 low, qint64 high)
{
    return QStringLiteral("请输入 ") + QString::number(low) + QStringLiteral(" 至 ") + QString::number(high)
        + QStringLiteral(" 的整数");
}

// Text that is no whole number fails like one out of range; both bounds are allowed.
bool demandWholeIn(const QString &text, qint64 low, qint64 high)
{
    const std::optional<qint64> value = companionWholeNumber(text);
    return value && *value >= low && *value <= high;
}

// Cents are padded to two digits: 12305 gives "123.05" and 500 gives "5.00". The amount is
// expected not to be negative, as the remainder would then carry its own sign.
QString demandMoneyText(qint64 minor)
{
    return QString::number(minor / 100) + u'.' + QStringLiteral("%1").arg(minor % 100, 2, 10, QLatin1Char('0'));
}

// The fields formValid() goes through. A new text field must be added here as well, or its error
// would not stop a submission. The service type, the date and the acceptance are not text fields
// and are judged elsewhere.
constexpr Field kDemandFields[] = { Field::location, Field::duration, Field::offer, Field::adults, Field::children,
    Field::contactName, Field::contactPhone, Field::notes };

} // namespace

QString CompanionDirectDemandForm::text(Field field) const
{
    switch (field) {
    case Field::location:
        return this->location;
    case Field::duration:
        return this->duration;
    case Field::offer:
        return this->offer;
    case Field::adults:
        return this->adults;
    case Field::children:
        return this->children;
    case Field::contactName:
        return this->contactName;
    case Field::contactPhone:
        return this->contactPhone;
    case Field::notes:
        return this->notes;
    }
    return {};
}

// The pointer leads into this view's own options, so it holds only while the view lives and its
// options are not replaced. Options being reloaded count as not loaded.
const CompanionDirectDemandOptions *CompanionDirectDemandView::loadedOptions() const
{
    if (options.isLoading() || options.hasError() || !options.hasValue())
        return nullptr;
    return &options.value();
}

QString CompanionDirectDemandView::title() const
{
    switch (mode) {
    case CompanionDirectDemandMode::publish:
        return QStringLiteral("发布服务需求");
    case CompanionDirectDemandMode::revise:
        return QStringLiteral("修改待匹配需求");
    case CompanionDirectDemandMode::requote:
        return QStringLiteral("重新发布需求");
    }
    return {};
}

bool CompanionDirectDemandView::bottomBarShown() const
{
    if (revising())
        return original.has_value();
    // Asks only for a value, unlike formShown(): the bar stays in place while options already read
    // are being reloaded.
    return options.hasValue() && !options.value().services.isEmpty();
}

bool CompanionDirectDemandView::formShown() const
{
    if (revising())
        return original.has_value();
    const CompanionDirectDemandOptions *loaded = loadedOptions();
    // A requote needs both sides: the options for the limits and the original booking for the
    // contents of the form.
    return loaded && !loaded->services.isEmpty() && (!requoting() || original.has_value());
}

bool CompanionDirectDemandView::editable(Field field) const
{
    if (formBusy())
        return false;
    // What each mode may change: publishing everything; a revision the head counts, contact
    // details excepted, and the notes; a requote the place, duration, offer and head counts.
    switch (field) {
    case Field::location:
    case Field::duration:
    case Field::offer:
        return !revising();
    case Field::adults:
    case Field::children:
        return true;
    case Field::notes:
        return !requoting();
    case Field::contactName:
    case Field::contactPhone:
        return mode == CompanionDirectDemandMode::publish;
    }
    return false;
}

qint64 CompanionDirectDemandView::minDuration() const
{
    // A revision cannot change the duration, so both limits are the booking's own value: with 120
    // minutes the range is 120 to 120. Until the booking is in, both are 0.
    if (revising())
        return original ? original->durationMinutes : 0;
    const CompanionDirectDemandOptions *loaded = loadedOptions();
    return loaded ? loaded->minDurationMinutes : 0;
}

qint64 CompanionDirectDemandView::maxDuration() const
{
    if (revising())
        return original ? original->durationMinutes : 0;
    const CompanionDirectDemandOptions *loaded = loadedOptions();
    return loaded ? loaded->maxDurationMinutes : 0;
}

qint64 CompanionDirectDemandView::maxAdults() const
{
    // The booking carries its own head count limits, so a revision does not need the options,
    // which are not read in that mode.
    if (revising())
        return original ? original->maxAdults : 0;
    const CompanionDirectDemandOptions *loaded = loadedOptions();
    return loaded ? loaded->maxAdults : 0;
}

qint64 CompanionDirectDemandView::maxChildren() const
{
    if (revising())
        return original ? original->maxChildren : 0;
    const CompanionDirectDemandOptions *loaded = loadedOptions();
    return loaded ? loaded->maxChildren : 0;
}

std::optional<Json> CompanionDirectDemandView::pricingBody(Instant now) const
{
    const CompanionDirectDemandOptions *loaded = loadedOptions();
    // There is nothing to price in a revision, and a requote waits for its original booking.
    if (revising() || !loaded || (requoting() && !original))
        return std::nullopt;
    CompanionDirectDemandInput input;
    // A service not yet chosen goes in as empty text; whether the input makes a valid body is
    // decided by pricingBody() below.
    input.serviceType = form.serviceType.value_or(QString());
    input.locationName = form.location;
    input.durationMinutes = form.duration;
    input.adults = form.adults;
    input.children = form.children;
    input.offeredPrice = form.offer;
    input.startAt = form.start;
    return input.pricingBody(*loaded, now);
}

bool CompanionDirectDemandView::validRevision(Instant now) const
{
    // Covers only the date and the head counts, with at least one adult while children may be 0.
    // The date is measured against the given moment, so the answer can turn false with time alone.
    return original && form.start && companionDirectDemandTimeAllowed(*form.start, now)
        && demandWholeIn(form.adults, 1, original->maxAdults) && demandWholeIn(form.children, 0, original->maxChildren);
}

QString CompanionDirectDemandView::fieldError(Field field) const
{
    // A field the mode locks has no error to show. While the form is busy every field is locked,
    // and the check still runs so that errors on display do not vanish for that time.
    if (!editable(field) && !formBusy())
        return {};
    const QString text = form.text(field);
    switch (field) {
    case Field::location:
        if (text.trimmed().isEmpty())
            return QStringLiteral("请填写服务地点");
        // Measured without surrounding blanks. QString counts UTF-16 units, so a character outside
        // the basic plane, such as most emoji, counts as two.
        if (text.trimmed().size() > CompanionDirectDemandInput::kMaxLocationLength)
            return QStringLiteral("服务地点最多 160 个字");
        return {};
    case Field::duration:
        // The limits are 0 while their source is not loaded, so a positive duration is refused
        // until then.
        return demandWholeIn(text, minDuration(), maxDuration()) ? QString() : demandRangeMessage(minDuration(), maxDuration());
    case Field::offer:
        return companionOfferMinor(text) ? QString() : QStringLiteral("请输入 0.01 至 1000000 元，最多两位小数");
    case Field::adults:
        return demandWholeIn(text, 1, maxAdults()) ? QString() : demandRangeMessage(1, maxAdults());
    case Field::children:
        return demandWholeIn(text, 0, maxChildren()) ? QString() : demandRangeMessage(0, maxChildren());
    case Field::contactName:
        return text.trimmed().isEmpty() ? QStringLiteral("请填写联系姓名") : QString();
    case Field::contactPhone: {
        // A 1 followed by ten digits, eleven in all, with blanks around it ignored. The expression
        // is built once and shared by later calls.
        static const QRegularExpression kPhone(QStringLiteral("^1\\d{10}$"));
        return kPhone.match(text.trimmed()).hasMatch() ? QString() : QStringLiteral("请填写有效手机号");
    }
    case Field::notes:
        return {};
    }
    return {};
}

bool CompanionDirectDemandView::formValid() const
{
    // Fields the mode locks are passed over, since the user could not correct them. As a busy form
    // locks all of them, the answer is true then and says nothing about the texts.
    for (const Field field : kDemandFields)
        if (editable(field) && !fieldError(field).isEmpty())
            return false;
    return true;
}

QString CompanionDirectDemandView::serviceText() const
{
    // The label is looked up in the options at hand, so a chosen type they no longer contain shows
    // the prompt again.
    if (const CompanionDirectDemandOptions *loaded = loadedOptions(); loaded && !revising() && form.serviceType)
        for (const CompanionDirectDemandService &service : loaded->services)
            if (service.serviceType == *form.serviceType)
                return service.serviceLabel;
    if (revising())
        return original ? original->productTitle : QString();
    return QStringLiteral("请选择服务类型");
}

QString CompanionDirectDemandView::dateText() const
{
    if (!form.start)
        return QStringLiteral("请选择日期");
    // The instant is turned into a calendar day by the booking window's rule, the same one the
    // date picker's earliest and initial days go by.
    const QDate day = CompanionBookingWindow::day(*form.start);
    return QString::number(day.year()) + u'年' + QString::number(day.month()) + u'月' + QString::number(day.day()) + u'日';
}

bool CompanionDirectDemandView::dateInvalid(Instant now) const
{
    // A start equal to the present moment already counts as past. With no date chosen there is
    // nothing invalid to mark.
    return form.start && !(now < *form.start);
}

QString CompanionDirectDemandView::rules() const
{
    if (revising())
        return original ? original->rules : QString();
    const CompanionDirectDemandOptions *loaded = loadedOptions();
    return loaded ? loaded->rules : QString();
}

std::optional<qint64> CompanionDirectDemandView::shownPrice() const
{
    // A revision keeps the booking's price. Otherwise the price follows the typed offer and is
    // none while that cannot be read as an amount.
    if (revising())
        return original ? std::optional<qint64>(original->payableMinor) : std::nullopt;
    return companionOfferMinor(form.offer);
}

QString CompanionDirectDemandView::buttonLabel() const
{
    // A pending write comes before the mode: the button then repeats that write rather than
    // submitting the form.
    if (pendingWrite)
        return kRecheck;
    switch (mode) {
    case CompanionDirectDemandMode::publish:
        return QStringLiteral("确认报价并发布需求");
    case CompanionDirectDemandMode::revise:
        return QStringLiteral("确认并更新需求");
    case CompanionDirectDemandMode::requote:
        return QStringLiteral("确认报价并重新发布");
    }
    return {};
}

bool CompanionDirectDemandView::buttonEnabled(Instant now) const
{
    // With a write pending, neither the form nor the acceptance is asked about, because the body
    // to send is already fixed. A running command blocks the button in both cases.
    return !commandRunning && (pendingWrite.has_value() || (valid(now) && form.accepted));
}

CompanionDirectDemandState::CompanionDirectDemandState(
    ProviderContainer &container, Clock &clock, std::optional<QString> reviseId, std::optional<QString> requoteId)
    : ScreenStateHolder(CompanionDirectDemandView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_clock(clock)
{
    CompanionDirectDemandView view;
    // If both ids are given, the revision wins. With neither, the mode keeps the view's default.
    if (reviseId) {
        view.mode = CompanionDirectDemandMode::revise;
        m_bookingId = *reviseId;
    } else if (requoteId) {
        view.mode = CompanionDirectDemandMode::requote;
        m_bookingId = *requoteId;
    }
    // Must come before the listeners and recompute(), which start from the state and decide by its
    // mode whether options are read.
    setState(view);
    if (!view.revising()) {
        // Every opening reads the options afresh: one another screen keeps is read again.
        m_container.invalidate(companionDirectDemandOptionsProvider);
        m_options = m_container.listen(
            companionDirectDemandOptionsProvider, [this](const AsyncValue<CompanionDirectDemandOptions> &) { recompute(); });
    }
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
    if (view.mode != CompanionDirectDemandMode::publish) {
        QPointer<CompanionDirectDemandState> self(this);
        // Puts the read off to the next turn of the event loop, when construction is complete.
        // With this object as the timer's context, the call is dropped if the holder is destroyed
        // first.
        QTimer::singleShot(0, this, [self] {
            if (self)
                fireAndForget(self->loadOriginal());
        });
    }
}

CompanionDirectDemandState::~CompanionDirectDemandState() = default;

Instant CompanionDirectDemandState::now() const
{
    return m_clock.now();
}

void CompanionDirectDemandState::recompute()
{
    // Starts from the present state, unlike a view built anew, because the form, the original
    // booking and the pending write live only there.
    CompanionDirectDemandView view = state();
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    view.commandFailure = commands.hasError() ? commands.error() : nullptr;
    if (!view.revising()) {
        // While a write is pending the options stay as they were at submission, so a new read can
        // neither change the limits under the locked form nor withdraw the acceptance.
        if (view.pendingWrite && m_snapshot) {
            view.options = AsyncValue<CompanionDirectDemandOptions>::data(*m_snapshot);
        } else {
            view.options = m_container.read(companionDirectDemandOptionsProvider);
            if (const CompanionDirectDemandOptions *loaded = view.loadedOptions()) {
                // Version 3 with rules "abc" gives "3:abc", so a change of either counts as new
                // terms. The first load only records the key; a later different one withdraws the
                // acceptance, as the user agreed to other terms.
                const QString key = QString::number(loaded->termsVersion) + u':' + loaded->rules;
                if (m_termsKey && *m_termsKey != key)
                    view.form.accepted = false;
                m_termsKey = key;
                if (view.mode == CompanionDirectDemandMode::publish && !m_defaultServiceConsidered) {
                    // Set at the first loaded options whatever their number of services, so a
                    // later reload never overwrites what the user chose or typed, even if a single
                    // service is left by then.
                    m_defaultServiceConsidered = true;
                    if (loaded->services.size() == 1) {
                        view.form.serviceType = loaded->services.first().serviceType;
                        view.form.location = loaded->services.first().locationName;
                    }
                }
            }
        }
    }
    setState(view);
}

void CompanionDirectDemandState::setText(Field field, const QString &text)
{
    CompanionDirectDemandView view = state();
    if (!view.editable(field))
        return;
    CompanionDirectDemandForm &form = view.form;
    // The switch covers every Field value, so the pointer is set before it is written through; a
    // new field needs its case here.
    QString *target = nullptr;
    switch (field) {
    case Field::location:
        target = &form.location;
        break;
    case Field::duration:
        target = &form.duration;
        break;
    case Field::offer:
        target = &form.offer;
        break;
    case Field::adults:
        target = &form.adults;
        break;
    case Field::children:
        target = &form.children;
        break;
    case Field::contactName:
        target = &form.contactName;
        break;
    case Field::contactPhone:
        target = &form.contactPhone;
        break;
    case Field::notes:
        target = &form.notes;
        break;
    }
    *target = text;
    // Each field is a bit of its own in the mask, so marking one as edited leaves the others as
    // they were.
    form.edited |= static_cast<unsigned>(field);
    setState(view);
}

void CompanionDirectDemandState::chooseService(const QString &serviceType)
{
    CompanionDirectDemandView view = state();
    const CompanionDirectDemandOptions *loaded = view.loadedOptions();
    // The location's lock stands for the service too, as both change together. Choosing the same
    // service again is ignored, which keeps a location the user has since rewritten.
    if (!loaded || !view.editable(Field::location) || view.form.serviceType == serviceType)
        return;
    for (const CompanionDirectDemandService &service : loaded->services) {
        if (service.serviceType != serviceType)
            continue;
        view.form.serviceType = serviceType;
        // A new service brings its own location and replaces the text typed before. A type not
        // among the options leaves the form untouched.
        view.form.location = service.locationName;
        setState(view);
        return;
    }
}

void CompanionDirectDemandState::chooseDate(QDate date)
{
    CompanionDirectDemandView view = state();
    if (view.formBusy())
        return;
    const Instant start = companionDirectDemandDateStart(date);
    // A day that is not allowed clears the date chosen before instead of keeping it.
    view.form.start = companionDirectDemandTimeAllowed(start, now()) ? std::optional<Instant>(start) : std::nullopt;
    setState(view);
}

void CompanionDirectDemandState::setAccepted(bool accepted)
{
    CompanionDirectDemandView view = state();
    if (view.formBusy())
        return;
    view.form.accepted = accepted;
    setState(view);
}

QDate CompanionDirectDemandState::earliestDay() const
{
    return CompanionBookingWindow::day(companionDirectDemandEarliestDateStart(now()));
}

QDate CompanionDirectDemandState::initialDay() const
{
    const QDate earliest = earliestDay();
    const std::optional<Instant> &start = state().form.start;
    const QDate initial = start ? CompanionBookingWindow::day(*start) : earliest;
    // A stored date can fall behind as time passes: with the 10th as the earliest day, a start on
    // the 8th opens the picker on the 10th and one on the 12th stays.
    return initial < earliest ? earliest : initial;
}

void CompanionDirectDemandState::reloadOptions()
{
    m_container.invalidate(companionDirectDemandOptionsProvider);
}

QCoro::Task<void> CompanionDirectDemandState::loadOriginal()
{
    const QString id = m_bookingId;
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    QPointer<CompanionDirectDemandState> self(this);
    // An earlier failure is cleared before the read starts, so a retry does not show the old error
    // while it waits.
    CompanionDirectDemandView before = state();
    before.originalFailure = nullptr;
    setState(before);
    // The read goes through the command runner, so it counts as a running command in the view and
    // its failure is kept there. The key the runner hands in is not used for a read.
    auto reading = commands->execute<CompanionBooking>(QStringLiteral("read-direct-demand"),
        Json { { "id", JsonRead::toStd(id) } }, [repository, id](QString) { return repository->booking(id); });
    const std::optional<CompanionBooking> booking = co_await std::move(reading);
    if (!self)
        co_return;
    // Taken again after the wait, because recompute() may have changed the state; writing back the
    // copy from before would undo that.
    CompanionDirectDemandView view = self->state();
    if (!booking) {
        // An empty result alone does not tell why. Only if the runner holds a failure is it copied
        // into the view, where it stays even after the runner's own is dismissed.
        const AsyncValue<std::monostate> after = commands->state();
        if (after.hasError()) {
            view.originalFailure = after.error();
            self->setState(view);
        }
        co_return;
    }
    view.original = *booking;
    // Every input is overwritten with the booking's values, while the acceptance is left alone, so
    // the user still has to agree.
    CompanionDirectDemandForm &form = view.form;
    form.serviceType = booking->serviceType;
    form.location = booking->locationName;
    form.duration = QString::number(booking->durationMinutes);
    // The total in cents becomes editable text that the offer's check can read back: 8800 is shown
    // as "88.00".
    form.offer = demandMoneyText(booking->totalMinor);
    form.adults = QString::number(booking->adults);
    form.children = QString::number(booking->children);
    form.start = booking->startAt;
    form.contactName = booking->contactName;
    form.contactPhone = booking->contactPhone;
    form.notes = booking->notes;
    self->setState(view);
}

QString CompanionDirectDemandState::writePath(bool encoded) const
{
    if (state().mode == CompanionDirectDemandMode::publish)
        return QStringLiteral("/bookings");
    // The encoded form goes into the request; the plain one serves as part of the command's name.
    // For id 7 a revision gives "/bookings/7/revise".
    const QString id = encoded ? companionPathSegment(m_bookingId) : m_bookingId;
    return QStringLiteral("/bookings/") + id + (state().revising() ? QStringLiteral("/revise") : QStringLiteral("/requote"));
}

QCoro::Task<CompanionDirectDemandOutcome> CompanionDirectDemandState::submit()
{
    // The flag covers this holder's own quote and write, the runner's state any other companion
    // command; either one turns the call into an empty outcome.
    if (m_submitting || state().commandRunning)
        co_return CompanionDirectDemandOutcome {};
    // Sends the stored body again without looking at the form, which must not differ from what may
    // already have been written.
    if (state().pendingWrite) {
        auto writing = writeDemand(*state().pendingWrite);
        co_return co_await std::move(writing);
    }
    CompanionDirectDemandView view = state();
    // Sets every bit, so fields the user never touched count as edited too.
    view.form.edited = ~0U;
    setState(view);
    if (!view.form.accepted || !view.formValid() || !view.valid(now()))
        co_return CompanionDirectDemandOutcome {};

    QPointer<CompanionDirectDemandState> self(this);
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    // Stays empty in a revision. The cases below that read it belong to the modes that have
    // returned already if no quote came.
    std::optional<CompanionQuote> quote;
    if (!view.revising()) {
        const Json pricing = *view.pricingBody(now());
        const bool secondVersion = view.mode == CompanionDirectDemandMode::publish;
        // Set before the first wait, so a second press during the quote ends at the guard above.
        m_submitting = true;
        auto quoting = commands->execute<CompanionQuote>(QStringLiteral("direct-demand-quote"), pricing,
            [repository, pricing, secondVersion](QString key) {
                return secondVersion ? repository->directDemandQuoteV2(pricing, std::move(key))
                                     : repository->directDemandQuote(pricing, std::move(key));
            });
        quote = co_await std::move(quoting);
        if (!self)
            co_return CompanionDirectDemandOutcome {};
        // Must be lowered before writeDemand(), which has the same guard and would otherwise
        // return at once without writing.
        self->m_submitting = false;
        if (!quote)
            co_return CompanionDirectDemandOutcome {};
        // The wait for the quote takes time, so its expiry is measured against the present moment
        // and not the one at which the submission began.
        if (quote->isExpiredAt(self->now()))
            co_return CompanionDirectDemandOutcome { CompanionDirectDemandView::kQuoteExpired, std::nullopt };
    }
    // The state is read again because it may have changed during the quote. The date is checked
    // once more for the same reason: a start allowed before the wait may be too near by now.
    view = self->state();
    const std::optional<Instant> start = view.form.start;
    if (!start || !companionDirectDemandTimeAllowed(*start, self->now()))
        co_return CompanionDirectDemandOutcome { CompanionDirectDemandView::kDateStale, std::nullopt };

    Json body = Json::object();
    switch (view.mode) {
    case CompanionDirectDemandMode::publish:
        body["quote_id"] = JsonRead::toStd(quote->id);
        body["contact_name"] = JsonRead::toStd(view.form.contactName.trimmed());
        body["contact_phone"] = JsonRead::toStd(view.form.contactPhone.trimmed());
        body["notes"] = JsonRead::toStd(view.form.notes.trimmed());
        break;
    case CompanionDirectDemandMode::requote:
        body["quote_id"] = JsonRead::toStd(quote->id);
        // A requote sends only the quote and the version of the original: place, duration, price
        // and head counts went into the quote's pricing, and contact and notes cannot be changed
        // in this mode.
        body["expected_version"] = view.original->version;
        break;
    case CompanionDirectDemandMode::revise:
        body["expected_version"] = view.original->version;
        // The instant is sent as UTC text, so the user's time zone plays no part in the request.
        body["start_at"] = JsonRead::toStd(start->toIsoUtc());
        // The head counts can be read without a test here, since the validation above has passed
        // them as whole numbers within their limits.
        body["adults"] = *companionWholeNumber(view.form.adults);
        body["children"] = *companionWholeNumber(view.form.children);
        body["notes"] = JsonRead::toStd(view.form.notes.trimmed());
        break;
    }
    if (!view.revising()) {
        // The snapshot is stored before the pending write is published, as recompute() needs both
        // to freeze the options. A revision keeps neither: after a failure its body is built again
        // from the form.
        self->m_snapshot = view.options.maybeValue();
        view.pendingWrite = body;
        self->setState(view);
    }
    auto writing = self->writeDemand(std::move(body));
    co_return co_await std::move(writing);
}

QCoro::Task<CompanionDirectDemandOutcome> CompanionDirectDemandState::writeDemand(Json body)
{
    if (m_submitting)
        co_return CompanionDirectDemandOutcome {};
    const bool secondVersion = state().mode == CompanionDirectDemandMode::publish;
    // The command's name contains the path, so publishing uses "direct-demand-/bookings", while a
    // revision or requote also carries its booking's id.
    const QString key = QStringLiteral("direct-demand-") + writePath(false);
    const QString path = writePath(true);
    const QString originalId = m_bookingId;
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    QPointer<CompanionDirectDemandState> self(this);
    // Raised here for both ways in, a new submission and the repeat of a pending write.
    m_submitting = true;
    auto writing = commands->execute<CompanionBooking>(key, body, [repository, path, body, secondVersion](QString idempotencyKey) {
        return repository->write<CompanionBooking>(
            path, body, std::move(idempotencyKey), &CompanionBooking::fromJson, secondVersion);
    });
    const std::optional<CompanionBooking> booking = co_await std::move(writing);
    if (!self)
        co_return CompanionDirectDemandOutcome {};
    self->m_submitting = false;
    // Read after the wait, so changes made to the state meanwhile are kept when the pending write
    // is cleared.
    CompanionDirectDemandView view = self->state();
    if (booking) {
        view.pendingWrite.reset();
        self->m_snapshot.reset();
        self->setState(view);
        // The bookings lists read themselves again on the runner's change.
        ProviderContainer &container = self->m_container;
        container.invalidate(companionBookingProvider(booking->id));
        // The returned booking need not have the id the form started from, so the original is read
        // again under its own id as well.
        if (view.mode != CompanionDirectDemandMode::publish)
            container.invalidate(companionBookingProvider(originalId));
        // Success is the one outcome with a path, which leads to the booking's page; the failures
        // below return an empty outcome and leave their error in the runner.
        co_return CompanionDirectDemandOutcome { std::nullopt, AppRoutes::companionBookingPath(booking->id) };
    }
    const AsyncValue<std::monostate> after = commands->state();
    // If the failure leaves open whether the write arrived, the pending body stays and the button
    // offers the recheck. Only a failure with a known outcome opens the form again.
    if (view.pendingWrite && after.hasError() && !companionCommandOutcomeUnknown(after.error())) {
        // Nothing was written: the form opens again and the next submission takes a new quote.
        view.pendingWrite.reset();
        self->m_snapshot.reset();
        self->setState(view);
        // With the pending write gone, this replaces the frozen options by the provider's current
        // ones and compares their terms, so terms that changed in the meantime withdraw the
        // acceptance now.
        self->recompute();
    }
    co_return CompanionDirectDemandOutcome {};
}

void CompanionDirectDemandState::failureShown(const std::exception_ptr &failure)
{
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    const AsyncValue<std::monostate> current = commands->state();
    // Exception pointers are equal only when they refer to the same exception object, so a newer
    // failure that came after the one shown is not dismissed unseen.
    if (current.hasError() && current.error() == failure)
        commands->dismissError();
}
