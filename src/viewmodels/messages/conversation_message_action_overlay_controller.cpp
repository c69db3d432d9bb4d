/*
 * Keeps the entries of the message menu as its state, where an empty list means closed, and
 * signals when the menu is to open or close. The state is replaced before each signal, so a
 * listener already finds the new entries.
 */
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"

#include <functional>

ConversationMessageActionOverlayController::ConversationMessageActionOverlayController(QObject *parent)
    : ScreenStateHolder({}, {}, ActionGuard::kDefaultInterval, {}, parent)
{
}

ConversationMessageActionOverlayController::~ConversationMessageActionOverlayController()
{
    dismiss();
}

void ConversationMessageActionOverlayController::show(const QList<ConversationMessageAction> &actions, QPoint globalPosition)
{
    // An earlier menu is closed even when the new list turns out to be empty.
    dismiss();
    if (actions.isEmpty())
        return;
    setState(actions);
    Q_EMIT menuShown(state(), globalPosition);
}

void ConversationMessageActionOverlayController::dismiss()
{
    setState({});
    Q_EMIT menuClosed();
}

void ConversationMessageActionOverlayController::select(int index)
{
    if (index < 0 || index >= state().size())
        return;
    // Copied out first, because clearing the state drops the entry that owns the function.
    const std::function<void()> run = state().at(index).onSelected;
    setState({});
    // Closed first: whatever the entry opens never stacks on the menu.
    Q_EMIT menuClosed();
    if (run)
        run();
}

QStringList ConversationMessageActionOverlayController::shownLabels() const
{
    QStringList labels;
    for (const ConversationMessageAction &action : state())
        labels << action.label;
    return labels;
}
