#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_catalogue.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "utils/instant.h"
#include "utils/json.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class Clock;
class ProviderContainer;

// What the free-form demand page does: publish a new demand (a quote, then the booking), revise one that waits
// for staff (date, people and notes, no quote), or publish one again at a fresh quote.
enum class CompanionDirectDemandMode { publish, revise, requote };

// The text fields of the demand form, each one bit of CompanionDirectDemandForm::edited.
enum class CompanionDirectDemandField : unsigned {
    location = 1,
    duration = 2,
    offer = 4,
    adults = 8,
    children = 16,
    contactName = 32,
    contactPhone = 64,
    notes = 128,
};

// The typed form of a demand, as the user left it.
struct CompanionDirectDemandForm final {
    using Field = CompanionDirectDemandField;

    std::optional<QString> serviceType;
    QString location;
    QString duration;
    QString offer;
    QString adults = QStringLiteral("1");
    QString children = QStringLiteral("0");
    QString contactName;
    QString contactPhone;
    QString notes;
    // 06:00 Beijing time of the travel date.
    std::optional<Instant> start;
    bool accepted = false;
    // The fields the user edited (their rules show as they type), or every one once a submission was tried.
    unsigned edited = 0;

    [[nodiscard]] QString text(Field field) const;
    [[nodiscard]] bool wasEdited(Field field) const { return (edited & static_cast<unsigned>(field)) != 0; }
    friend bool operator==(const CompanionDirectDemandForm &, const CompanionDirectDemandForm &) = default;
};

struct CompanionDirectDemandView final {
    CompanionDirectDemandMode mode = CompanionDirectDemandMode::publish;
    // The options as the form uses them: the ones in force when a write was kept, while it is kept.
    AsyncValue<CompanionDirectDemandOptions> options;
    std::optional<CompanionBooking> original;
    CompanionDirectDemandForm form;
    // The body of a publication whose outcome is not settled: the form is locked and only this goes out again.
    std::optional<Json> pendingWrite;
    bool commandRunning = false;
    std::exception_ptr commandFailure;
    // Why the original demand could not be read; it stays after the alert that showed it closed, so the body
    // offers "重新加载" rather than a spinner without end.
    std::exception_ptr originalFailure;

    static inline const QString kNoServices = QStringLiteral("当前没有开放的服务类型");
    static inline const QString kLeaveBlocked = QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单");
    static inline const QString kQuoteExpired = QStringLiteral("报价已过期，请重新提交");
    static inline const QString kDateStale = QStringLiteral("出行日期已不满足提前预约要求，请重新选择");
    static inline const QString kInvalidDate = QStringLiteral("请选择有效的出行日期");
    static inline const QString kRecheck = QStringLiteral("核对发布结果");

    [[nodiscard]] bool revising() const { return mode == CompanionDirectDemandMode::revise; }
    [[nodiscard]] bool requoting() const { return mode == CompanionDirectDemandMode::requote; }
    // The options when loaded without error.
    [[nodiscard]] const CompanionDirectDemandOptions *loadedOptions() const;
    [[nodiscard]] QString title() const;
    // Every control is off: a command runs, or a publication waits to be settled.
    [[nodiscard]] bool formBusy() const { return commandRunning || (!revising() && pendingWrite.has_value()); }
    // Loaded options with at least one service (or, revising, the original loaded).
    [[nodiscard]] bool bottomBarShown() const;
    [[nodiscard]] bool formShown() const;
    [[nodiscard]] bool leaveBlocked() const { return pendingWrite.has_value(); }
    [[nodiscard]] bool editable(CompanionDirectDemandForm::Field field) const;

    [[nodiscard]] qint64 minDuration() const;
    [[nodiscard]] qint64 maxDuration() const;
    [[nodiscard]] qint64 maxAdults() const;
    [[nodiscard]] qint64 maxChildren() const;

    // The quote's body, or none (revising, options not loaded, the original not yet loaded, a broken rule).
    [[nodiscard]] std::optional<Json> pricingBody(Instant now) const;
    [[nodiscard]] bool validRevision(Instant now) const;
    [[nodiscard]] bool valid(Instant now) const { return revising() ? validRevision(now) : pricingBody(now).has_value(); }
    // The rule an editable field breaks, or empty; a field shows it once edited.
    [[nodiscard]] QString fieldError(CompanionDirectDemandForm::Field field) const;
    // Every editable field keeps its rule.
    [[nodiscard]] bool formValid() const;

    [[nodiscard]] QString serviceText() const;
    [[nodiscard]] QString dateText() const;
    [[nodiscard]] bool dateInvalid(Instant now) const;
    [[nodiscard]] QString rules() const;
    // The offer of the form, or the original's payable amount when revising; none shows "待报价".
    [[nodiscard]] std::optional<qint64> shownPrice() const;
    [[nodiscard]] QString buttonLabel() const;
    [[nodiscard]] bool buttonEnabled(Instant now) const;

    friend bool operator==(const CompanionDirectDemandView &, const CompanionDirectDemandView &) = default;
};

// How a submission ended for its page: an alert to show, the booking path to replace the page with, or nothing.
struct CompanionDirectDemandOutcome final {
    std::optional<QString> alert;
    std::optional<QString> destination;
};

// The demand page's state: the options (read fresh at every opening), the original demand of a revision or new
// publication (command "read-direct-demand"), the form, and the writes through the companion command runner:
// the quote ("direct-demand-quote") and the write ("direct-demand-" and its path, the id as given). A publication
// whose outcome is unknown keeps its body: the form stays locked and the next submission sends only that body,
// under the same key.
class CompanionDirectDemandState final : public ScreenStateHolder<CompanionDirectDemandView> {
    Q_OBJECT

public:
    // The container and the clock must outlive the holder. A revision id wins over a publish-again id.
    CompanionDirectDemandState(ProviderContainer &container, Clock &clock, std::optional<QString> reviseId,
        std::optional<QString> requoteId);
    ~CompanionDirectDemandState() override;

    [[nodiscard]] Instant now() const;
    [[nodiscard]] const QString &bookingId() const { return m_bookingId; }

    void setText(CompanionDirectDemandForm::Field field, const QString &text);
    // Selects the service and puts its meeting place in the form; the same service changes nothing.
    void chooseService(const QString &serviceType);
    // 06:00 Beijing time of the date, or no date when that is too soon.
    void chooseDate(QDate date);
    void setAccepted(bool accepted);
    // The first date the picker offers, and the one it opens at.
    [[nodiscard]] QDate earliestDay() const;
    [[nodiscard]] QDate initialDay() const;

    void reloadOptions();
    QCoro::Task<void> loadOriginal();
    QCoro::Task<CompanionDirectDemandOutcome> submit();
    // The alert of a command failure closed: the runner forgets the failure if it still holds it.
    void failureShown(const std::exception_ptr &failure);

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    [[nodiscard]] QString writePath(bool encoded) const;
    QCoro::Task<CompanionDirectDemandOutcome> writeDemand(Json body);

    ProviderContainer &m_container;
    Clock &m_clock;
    QString m_bookingId;
    std::optional<QString> m_termsKey;
    std::optional<CompanionDirectDemandOptions> m_snapshot;
    bool m_defaultServiceConsidered = false;
    bool m_submitting = false;
    ProviderSubscription m_options;
    ProviderSubscription m_commands;
};
