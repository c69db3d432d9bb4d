#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class ProviderContainer;

// One decision on a change: its key as the service names it and the text of its button.
struct CompanionChangeDecision final {
    QString key;
    QString label;
    friend bool operator==(const CompanionChangeDecision &, const CompanionChangeDecision &) = default;
};

// The decisions the viewer is offered, in their fixed order: what the change allows, on the scheduled workflow
// only, and to a viewer who is not the buyer only accepting and rejecting.
[[nodiscard]] QList<CompanionChangeDecision> companionChangeDecisions(const CompanionChange &change, const CompanionBooking &booking);
// Whether the decision is paid rather than sent: paying, or confirming a change that costs more.
[[nodiscard]] bool companionChangeDecisionPays(const CompanionChange &change, const QString &decision);

struct CompanionChangeDetailView final {
    AsyncValue<CompanionChange> change;
    AsyncValue<CompanionBooking> booking;
    bool commandRunning = false;
    // The failure of the last companion command, for the banner; null when none.
    std::exception_ptr commandFailure;

    // What the body shows once both reads are settled.
    enum class Body { changeRead, bookingRead, mismatch, viewerRefused, content };
    static inline const QString kMismatch = QStringLiteral("变更记录不存在或不属于当前订单");
    static inline const QString kViewerRefused = QStringLiteral("当前身份不可查看该变更记录");

    friend bool operator==(const CompanionChangeDetailView &, const CompanionChangeDetailView &) = default;
};

// "/companion/bookings/:booking_id/changes/:change_id": the change read through companionChangeDetailProvider,
// the booking through companionBookingProvider, and the decisions sent through the command runner under
// "change-", the change id, "-" and the decision.
class CompanionChangeDetailState final : public ScreenStateHolder<CompanionChangeDetailView> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    CompanionChangeDetailState(ProviderContainer &container, QString bookingId, QString changeId);
    ~CompanionChangeDetailState() override;

    [[nodiscard]] const QString &bookingId() const { return m_bookingId; }
    [[nodiscard]] const QString &changeId() const { return m_changeId; }
    // What the body shows for the current reads.
    [[nodiscard]] CompanionChangeDetailView::Body body() const;

    // The bar's "刷新变更": the change and the booking.
    void refresh();
    void retryChange();
    void retryBooking();
    // The banner's "知道了".
    void dismissError();
    // Sends the decision (accept, reject, or a confirm that costs nothing more) for the change as shown, then reads
    // the change, the booking's changes and the booking again whatever the outcome. False when nothing was sent
    // (another command runs, or the decision is not offered).
    QCoro::Task<bool> decide(QString decision);
    // After a decision, sent or paid: the change, the booking's changes and the booking are read again.
    void reloadAfterDecision();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();

    ProviderContainer &m_container;
    const QString m_bookingId;
    const QString m_changeId;
    ProviderSubscription m_change;
    ProviderSubscription m_booking;
    ProviderSubscription m_commands;
};
