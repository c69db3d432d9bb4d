#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_coupon_picker_item.h"
#include "api/companion/companion_input_rules.h"
#include "api/companion/companion_page.h"
#include "api/companion/companion_product.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "utils/json.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class CompanionCouponPickerState;
class ProviderContainer;

enum class CompanionReserveMode { newBooking, revision, requote, offer, offerRequote };

// How the reservation page was opened: the product, the buyer-offer rule, and the booking to revise or requote.
struct CompanionReserveRoute final {
    QString productId;
    bool legacyRule = false;
    std::optional<QString> bookingId;
    std::optional<QString> requoteBookingId;

    // "/companion/products/:product_id/reserve": "booking_id" counts only when the query has no
    // "requote_booking_id" at all (an empty one counts as present).
    [[nodiscard]] static CompanionReserveRoute forProduct(const QString &productId, const QUrlQuery &query);
    // "/companion/demands/new?legacy_rule=true": no product, "booking_id" ignored.
    [[nodiscard]] static CompanionReserveRoute forDemand(const QUrlQuery &query);
    [[nodiscard]] CompanionReserveMode mode() const;
    friend bool operator==(const CompanionReserveRoute &, const CompanionReserveRoute &) = default;
};

// Everything the reservation page draws: the inputs, the product they describe, the quote held for exactly these
// inputs, the prior booking of a revision or requote, and the command runner's state.
struct CompanionReserveView final {
    CompanionReserveMode mode = CompanionReserveMode::newBooking;
    // The product of a new booking or requote; the buyer-offer rules.
    AsyncValue<CompanionProduct> productRead = AsyncValue<CompanionProduct>::loading();
    AsyncValue<CompanionPage<CompanionProduct>> rules = AsyncValue<CompanionPage<CompanionProduct>>::loading();
    std::optional<QString> ruleId;
    std::optional<CompanionSelectableCoupon> coupon;
    std::optional<Instant> startAt;
    int adults = 1;
    int children = 0;
    bool agreed = false;
    QString contactName;
    QString contactPhone;
    QString notes;
    QString offer;
    std::optional<CompanionQuote> quote;
    bool quoteRetry = false;
    std::optional<CompanionBooking> priorBooking;
    // The last failed load of the prior booking: the body keeps offering "重新加载" after the dialog closed.
    std::exception_ptr priorLoadFailure;
    bool commandRunning = false;
    // The running command is this page's own quote of the inputs, asked for as they settle.
    bool quoting = false;
    std::exception_ptr commandFailure;
    // The form was submitted once: validation messages show.
    bool validated = false;
    // A write failed without a known outcome: its body is kept and only it may be sent again.
    bool locked = false;
    // Computed from the product and the clock at the last change.
    std::optional<CompanionBookingWindow> window;

    [[nodiscard]] bool isRevision() const { return mode == CompanionReserveMode::revision; }
    [[nodiscard]] bool isRequote() const
    {
        return mode == CompanionReserveMode::requote || mode == CompanionReserveMode::offerRequote;
    }
    [[nodiscard]] bool isOffer() const
    {
        return mode == CompanionReserveMode::offer || mode == CompanionReserveMode::offerRequote;
    }
    [[nodiscard]] QString title() const;
    // The product the form describes (the selected rule, the product, or the revision's record of the booking).
    [[nodiscard]] std::optional<CompanionProduct> product() const;
    [[nodiscard]] bool startValid() const;
    [[nodiscard]] std::optional<qint64> offerMinor() const;
    [[nodiscard]] bool offerValid() const { return offerMinor().has_value(); }
    // The buyer-offer rules loaded with no item.
    [[nodiscard]] bool noRules() const;
    // Inputs take no change: a command runs or a kept body waits.
    [[nodiscard]] bool inputsLocked() const { return commandRunning || locked; }
    // The text fields take no typing: a kept body waits, or a write runs. The quote asked for as the inputs settle
    // leaves them be (typing on only makes that quote stale), so the field being typed in keeps the focus.
    [[nodiscard]] bool textLocked() const { return locked || (commandRunning && !quoting); }

    [[nodiscard]] std::optional<QString> contactNameError() const;
    [[nodiscard]] std::optional<QString> contactPhoneError() const;
    [[nodiscard]] std::optional<QString> offerError() const;
    [[nodiscard]] std::optional<QString> peopleError(bool adultsRow) const;
    [[nodiscard]] bool formValid() const;

    // The notice above the date rows, or none.
    [[nodiscard]] std::optional<QString> startNotice() const;
    [[nodiscard]] QString dateText() const;
    [[nodiscard]] QString timeText() const;
    // The bottom bar.
    [[nodiscard]] QString amountText() const;
    [[nodiscard]] QString captionText() const { return quote ? QStringLiteral("本次应付") : QStringLiteral("预计服务费"); }
    [[nodiscard]] QString hintText() const;
    [[nodiscard]] QString buttonLabel() const;
    [[nodiscard]] bool readyToSubmit() const;
    enum class ButtonAction { none, quote, submit, revise, resend };
    [[nodiscard]] ButtonAction buttonAction() const;
};

// What a press of the bottom button ended with for the page: the booking path to replace the page with, or a
// toast to show.
struct CompanionReserveOutcome final {
    std::optional<QString> bookingPath;
    std::optional<QString> toast;
};

// The reservation page: its inputs, the quote scheduled 350 ms after they last changed and dropped when it
// expires (both on the clock), and the writes (create, requote, revise) through the companion command runner.
// A quote is held only for the inputs it was asked for; a write whose outcome is unknown keeps its body and
// locks the inputs, and the button then sends only that body again under the same command key.
class CompanionReserveState final : public ScreenStateHolder<CompanionReserveView> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kQuoteDelay { 350 };
    static inline const QString kQuoteExpired = QStringLiteral("报价已过期，请重新核算并确认费用");

    // The container and the clock must outlive the holder.
    CompanionReserveState(ProviderContainer &container, CompanionReserveRoute route, Clock &clock);
    ~CompanionReserveState() override;

    [[nodiscard]] const CompanionReserveRoute &route() const { return m_route; }
    [[nodiscard]] Clock &clock() const { return m_clock; }
    // The catalog in its requote mode ("选择其他当前服务"), the query value encoded.
    [[nodiscard]] QString otherServicePath() const;

    void setStartAt(std::optional<Instant> startAt);
    void setAdults(int adults);
    void setChildren(int children);
    void setCoupon(std::optional<CompanionSelectableCoupon> coupon);
    void setRule(const QString &ruleId);
    void setOffer(const QString &text);
    void setAgreed(bool agreed);
    void setContactName(const QString &text);
    void setContactPhone(const QString &text);
    void setNotes(const QString &text);

    // The body's "重新加载": the prior booking, the rules or the product.
    void reload();
    void dismissCommandError();
    // The coupon sheet's holder for this product and the current coupon.
    [[nodiscard]] std::unique_ptr<CompanionCouponPickerState> makeCouponPicker() const;

    // The pricing body of the inputs; the signature is its JSON text when the inputs are complete.
    [[nodiscard]] Json pricingBody() const;
    [[nodiscard]] std::optional<QString> pricingSignature() const;

    // Asks for a quote now (the timer and the button).
    QCoro::Task<void> getQuote();
    // The bottom button's action.
    QCoro::Task<CompanionReserveOutcome> press();
    QCoro::Task<void> loadOriginal();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    void change(const std::function<void(CompanionReserveView &)> &edit, bool clearsQuote);
    void scheduleQuote();
    void holdQuote(const CompanionQuote &quote);
    void commandsChanged();
    QCoro::Task<CompanionReserveOutcome> submit();
    QCoro::Task<CompanionReserveOutcome> revise();
    QCoro::Task<CompanionReserveOutcome> send(QString key, Json body, bool requote);
    [[nodiscard]] std::optional<CompanionProduct> selectedProduct() const { return state().product(); }

    ProviderContainer &m_container;
    const CompanionReserveRoute m_route;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_quoteTimer;
    std::unique_ptr<ClockTimer> m_expiryTimer;
    std::optional<QString> m_signature;
    // The quote fell due while another command ran: asked for once the runner is idle.
    bool m_quoteDue = false;
    // The prior booking's load found the runner busy: made once it is idle.
    bool m_loadDue = false;
    struct Kept {
        QString key;
        Json body;
        bool requote = false;
    };
    std::optional<Kept> m_kept;
    ProviderSubscription m_product;
    ProviderSubscription m_rules;
    ProviderSubscription m_commands;
};
