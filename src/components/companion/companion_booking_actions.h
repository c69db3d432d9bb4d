#pragma once

#include "components/companion/companion_booking_slots.h"
#include "utils/action_guard.h"
#include "viewmodels/companion/companion_booking_actions_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;

// The buttons of a booking's actions in one of three forms: the bar (the primary action, "换一位" beside an
// "accept"), the page's own panel "预约管理" (the others), or a list row's panel (all of them, under the list's
// guard). It answers the holder's questions with the companion dialogs, and every button is disabled while the
// holder is busy. Each button is named "companion-action-" and its code.
class CompanionBookingActions final : public QWidget, public CompanionBookingActionPrompts {
    Q_OBJECT

public:
    using DelegateSelector = std::function<QCoro::Task<std::optional<FriendSummary>>(QWidget *context, CompanionBooking)>;
    using Navigate = std::function<void(QString path)>;

    // Takes the holder. guard (the list's) must outlive the view.
    CompanionBookingActions(CompanionBookingActionsState *state, CompanionActionsForm form, ActionGuard *guard,
        DelegateSelector selectDelegate, Navigate navigate, QWidget *parent = nullptr);
    ~CompanionBookingActions() override;

    [[nodiscard]] CompanionBookingActionsState *state() const { return m_state; }
    // A newer read of the same booking: the view stays, with any flow it runs, and its buttons follow.
    void setBooking(const CompanionBooking &booking);
    [[nodiscard]] QList<QPushButton *> buttons() const;
    // Runs the action as its button does.
    void trigger(const QString &action);

    QCoro::Task<std::optional<QString>> askText(CompanionActionText ask) override;
    QCoro::Task<std::optional<Instant>> pickTime() override;
    QCoro::Task<std::optional<int>> chooseRating() override;
    QCoro::Task<bool> confirm(CompanionActionConfirmation which) override;
    QCoro::Task<std::optional<QString>> rescheduleReason(qint64 minutes) override;
    QCoro::Task<std::optional<FriendSummary>> selectDelegate(CompanionBooking booking) override;
    void showCode(QString which, CompanionCode code) override;
    void notice(QString text) override;
    void pay() override;
    void push(QString path) override;

    // A view with nothing to show stays hidden, whatever its host asks.
    void setVisible(bool visible) override;

private:
    void build();
    QPushButton *actionButton(const CompanionBookingAction &action, bool filled, const QString &text = {});
    void render();

    CompanionBookingActionsState *m_state = nullptr;
    const CompanionActionsForm m_form;
    ActionGuard *m_guard = nullptr;
    DelegateSelector m_selectDelegate;
    Navigate m_navigate;
    // A direct demand's reschedule opens its dialogs once for a double tap.
    ActionGuard m_modalGuard;
    QList<QPointer<QPushButton>> m_buttons;
    bool m_empty = false;
    // The actions the buttons were built for.
    QString m_builtKey;
};
