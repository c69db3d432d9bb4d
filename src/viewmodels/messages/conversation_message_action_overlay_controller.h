#pragma once

#include "viewmodels/messages/conversation_message_action.h"

#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QPoint>
#include <QStringList>

// The conversation page's one message menu (the state: the entries shown, none while closed): at most one shown at a time, a second show() replaces the first.
// An entry runs only after its menu has closed, so an action that opens a dialog or a page never stacks on
// the menu. It draws nothing itself: a ConversationMessageActionMenuPresenter draws the shown entries over the
// page's window; without one nothing is drawn, but the shown entries can still be chosen (select()).
class ConversationMessageActionOverlayController final : public ScreenStateHolder<QList<ConversationMessageAction>> {
    Q_OBJECT

public:
    explicit ConversationMessageActionOverlayController(QObject *parent = nullptr);
    ~ConversationMessageActionOverlayController() override;

    // Closes any shown menu, then shows these entries next to the global position; an empty list shows nothing.
    void show(const QList<ConversationMessageAction> &actions, QPoint globalPosition);
    // Closes the shown menu, if any, running nothing.
    void dismiss();
    // Chooses an entry of the shown menu as a click on its cell does: the menu closes, then the entry runs.
    void select(int index);

    [[nodiscard]] bool isShowing() const { return !state().isEmpty(); }
    [[nodiscard]] const QList<ConversationMessageAction> &shownActions() const { return state(); }
    [[nodiscard]] QStringList shownLabels() const;

Q_SIGNALS:
    // A menu of these entries opens next to the global position.
    void menuShown(const QList<ConversationMessageAction> &actions, QPoint globalPosition);
    // The shown menu closed: an entry was chosen, it was dismissed or replaced. Its drawing goes at once.
    void menuClosed();

protected:
    // An entry runs its own action once the menu has closed; the menu itself runs none that could fail.
    void showActionError(const QString &) override {}
};
