#include "viewmodels/messages/conversation_message_action_overlay_controller.h"

#include <functional>

ConversationMessageActionOverlayController::ConversationMessageActionOverlayController(QObject *parent)
    : QObject(parent)
{
}

ConversationMessageActionOverlayController::~ConversationMessageActionOverlayController()
{
    dismiss();
}

void ConversationMessageActionOverlayController::show(const QList<ConversationMessageAction> &actions, QPoint globalPosition)
{
    dismiss();
    if (actions.isEmpty())
        return;
    m_actions = actions;
    Q_EMIT menuShown(m_actions, globalPosition);
}

void ConversationMessageActionOverlayController::dismiss()
{
    m_actions.clear();
    Q_EMIT menuClosed();
}

void ConversationMessageActionOverlayController::select(int index)
{
    if (index < 0 || index >= m_actions.size())
        return;
    const std::function<void()> run = m_actions.at(index).onSelected;
    m_actions.clear();
    // Closed first: whatever the entry opens never stacks on the menu.
    Q_EMIT menuClosed();
    if (run)
        run();
}

QStringList ConversationMessageActionOverlayController::shownLabels() const
{
    QStringList labels;
    for (const ConversationMessageAction &action : m_actions)
        labels << action.label;
    return labels;
}
