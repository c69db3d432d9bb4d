#pragma once

#include "api/companion/companion_booking.h"
#include "providers/provider_subscription.h"
#include "providers/state_holder.h"
#include "utils/instant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class ActionGuard;
class ProviderContainer;
struct CompanionCode;
struct FriendSummary;

// One action a booking's viewer may take, as its button shows it.
struct CompanionBookingAction final {
    QString code;
    QString label;
    // "cancel" and "reject": a red label.
    bool warning = false;
    friend bool operator==(const CompanionBookingAction &, const CompanionBookingAction &) = default;
};

// The button label of an action code, or empty for a code that is never a button ("messages", ...).
[[nodiscard]] QString companionBookingActionLabel(const QString &code, const CompanionBooking &booking);
// The actions the server allows that the booking's screens show as buttons, in the vocabulary's order: another
// block of the screen handles a direct demand's change outside "BOOKED" and its cancel in service, a cancel or a
// second dispute while one is open, and a second review.
[[nodiscard]] QStringList companionVisibleBookingActions(const CompanionBooking &booking);
// The visible action of the lowest primary rank, or none.
[[nodiscard]] std::optional<QString> companionPrimaryBookingAction(const QStringList &visible);

// The question a collecting step asks the user. The view answers each with a dialog, a picker or a sheet; none is
// a dismissal, which ends the action silently.
struct CompanionActionText final {
    QString title;
    QString label = QStringLiteral("请填写说明");
    bool numeric = false;
};
enum class CompanionActionConfirmation { WithdrawClaim, Complete, CompleteDirectDemand };

class CompanionBookingActionPrompts {
public:
    virtual ~CompanionBookingActionPrompts() = default;
    virtual QCoro::Task<std::optional<QString>> askText(CompanionActionText ask) = 0;
    // A Beijing date and time from today to a year ahead, as an instant.
    virtual QCoro::Task<std::optional<Instant>> pickTime() = 0;
    // 5 down to 1.
    virtual QCoro::Task<std::optional<int>> chooseRating() = 0;
    virtual QCoro::Task<bool> confirm(CompanionActionConfirmation which) = 0;
    // A direct demand's reschedule reason ("申请改期"); the duration stays minutes.
    virtual QCoro::Task<std::optional<QString>> rescheduleReason(qint64 minutes) = 0;
    virtual QCoro::Task<std::optional<FriendSummary>> selectDelegate(CompanionBooking booking) = 0;
    // "start" or "end".
    virtual void showCode(QString which, CompanionCode code) = 0;
    virtual void notice(QString text) = 0;
    virtual void pay() = 0;
    virtual void push(QString path) = 0;
};

struct CompanionBookingActionsView final {
    QList<CompanionBookingAction> visible;
    std::optional<CompanionBookingAction> primary;
    // The visible actions without the primary one.
    QList<CompanionBookingAction> secondary;
    // A companion command runs, or a direct demand's booking reloads: every button is disabled.
    bool busy = false;
    friend bool operator==(const CompanionBookingActionsView &, const CompanionBookingActionsView &) = default;
};

// The actions of one booking as the host had it: which show, which is primary, and each one's flow: what it asks,
// the one command it sends through the companion runner (command key the booking id, "-" and the sub-path unless
// the action names its own; the booking's version as "expected_version"), and what it reads again afterwards.
class CompanionBookingActionsState final : public StateHolder<CompanionBookingActionsView> {
    Q_OBJECT

public:
    // The container must outlive the holder; prompts must outlive every perform.
    CompanionBookingActionsState(ProviderContainer &container, CompanionBooking booking, QObject *parent = nullptr);
    ~CompanionBookingActionsState() override;

    [[nodiscard]] const CompanionBooking &booking() const { return m_booking; }
    // A newer read of the same booking, as its screen now shows it: the buttons follow it, and a flow still waiting
    // for the user sends the version shown now.
    void setBooking(CompanionBooking booking);
    // Runs the action: a direct demand's change under the navigator's modal guard (modalGuard), otherwise under
    // guard when one is given.
    QCoro::Task<void> perform(QString action, CompanionBookingActionPrompts *prompts, ActionGuard *guard = nullptr,
        ActionGuard *modalGuard = nullptr);

private:
    void recompute();
    QCoro::Task<void> performOnce(QString action, CompanionBookingActionPrompts *prompts);
    QCoro::Task<void> delegate(CompanionBookingActionPrompts *prompts);
    QCoro::Task<void> revokeDelegate();
    QCoro::Task<void> code(QString which, CompanionBookingActionPrompts *prompts);
    // The payload's rest and the sub-path of a generic command, asked of the user; none ends the flow.
    QCoro::Task<std::optional<std::pair<QString, Json>>> collect(QString action, CompanionBookingActionPrompts *prompts);
    QCoro::Task<bool> sendGeneric(QString subPath, Json payload);
    void invalidateAfterWrite(bool succeeded);

    ProviderContainer &m_container;
    CompanionBooking m_booking;
    ProviderSubscription m_commands;
    ProviderSubscription m_reload;
};
