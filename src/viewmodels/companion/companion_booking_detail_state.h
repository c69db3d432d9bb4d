#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_page.h"
#include "async/single_flight.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "utils/instant.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class ProviderContainer;

// The booking page's snapshot: the booking as read (a reload keeps the record read before), the changes of a
// booking that lists them, and the companion command runner.
struct CompanionBookingDetailView final {
    AsyncValue<CompanionBooking> booking;
    AsyncValue<CompanionPage<CompanionChange>> changes;
    bool commandRunning = false;
    // The failure of the last command; null while none or while one runs.
    std::exception_ptr commandFailure;

    // Read, neither loading nor failed, with a record.
    [[nodiscard]] bool settled() const { return !booking.isLoading() && !booking.hasError() && booking.hasValue(); }
    // What the body draws: a direct demand keeps its record on screen while it reloads.
    [[nodiscard]] AsyncValue<CompanionBooking> shown() const;
    [[nodiscard]] QString title() const;
    // A failed command shows in the frame's banner, except on a direct demand (a dialog there).
    [[nodiscard]] bool showsBanner() const;

    friend bool operator==(const CompanionBookingDetailView &, const CompanionBookingDetailView &) = default;
};

// The booking page at "/companion/bookings/:booking_id": the booking read through companionBookingProvider, kept
// current by a 15 s poll (only while the page is the top-most route of a foreground app, the booking read without
// error, no command running and the booking not finished), a reload on return to the foreground and on demand,
// all coalesced into one refresh at a time; open payment attempts of a buyer's booking are queried once each.
class CompanionBookingDetailState final : public ScreenStateHolder<CompanionBookingDetailView> {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kPollInterval { 15 };
    static inline const QString kErrorDialogTitle = QStringLiteral("操作未完成");

    // onTop: whether the page's route is the current one. The container and the clock must outlive the holder.
    CompanionBookingDetailState(
        ProviderContainer &container, QString bookingId, Clock &clock, std::function<bool()> onTop, bool foreground = true);
    ~CompanionBookingDetailState() override;

    [[nodiscard]] const QString &bookingId() const { return m_bookingId; }
    [[nodiscard]] Instant now() const;
    // Whether the page's query of this attempt ran (automatically or on a refresh).
    [[nodiscard]] bool queried(const QString &attemptId) const { return m_queried.contains(attemptId); }

    // The app went to the background (false) or came back (true: a refresh at once).
    void setForeground(bool foreground);
    // One reload at a time: a call while one runs joins it.
    QCoro::Task<void> refresh();
    // The error panel's "重新加载": the booking read again.
    void retry();
    void retryChanges();
    // The banner's "知道了".
    void dismissError();
    // The "操作未完成" dialog closed: a runner still holding the failure that opened it is reset.
    void errorDialogClosed();

Q_SIGNALS:
    // A transient notice at the foot of the page.
    void notice(const QString &text);
    // A failed command on a direct demand: the page shows the "操作未完成" dialog with the text and reports its closing.
    void errorDialogRequested(const QString &text);

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    void bookingChanged();
    void commandsChanged();
    void tick();
    void queryOpenAttempt(const CompanionBooking &booking);
    QCoro::Task<void> loadLatest();
    QCoro::Task<void> checkAttempt(QString attemptId);

    ProviderContainer &m_container;
    const QString m_bookingId;
    Clock &m_clock;
    std::function<bool()> m_onTop;
    bool m_foreground = true;
    bool m_dialogOpen = false;
    bool m_listensChanges = false;
    std::exception_ptr m_dialogFailure;
    std::exception_ptr m_lastFailure;
    QSet<QString> m_queried;
    SingleFlight<void> m_refresh;
    std::unique_ptr<ClockTimer> m_poll;
    ProviderSubscription m_booking;
    ProviderSubscription m_commands;
    ProviderSubscription m_changes;
};
