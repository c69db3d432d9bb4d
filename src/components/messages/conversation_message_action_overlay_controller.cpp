/*
 * Shows a menu of entries and runs the callback of the one picked. show() stores the entries and
 * starts a coroutine that awaits the menu's result; a click and select() both end in runChosen().
 * The generation counter ties a result to its menu: dismissing, replacing or choosing raises it,
 * and a result carrying an older number is ignored.
 */
#include "components/messages/conversation_message_action_overlay_controller.h"

#include "async/fire_and_forget.h"
#include "components/messages/conversation_message_action_menu.h"

#include <QStringList>
#include <QWidget>

namespace {

// Takes its arguments by value because the coroutine can outlive the call that started it. The
// owner is checked again after the wait, since the callback reaches it through a bare pointer.
QCoro::Task<void> awaitMessageActionChoice(
    QPointer<ConversationMessageActionOverlayController> owner, QPointer<ConversationMessageActionMenu> menu,
    std::function<void(std::optional<int>)> chosen)
{
    if (!menu)
        co_return;
    auto choosing = menu->result();
    const std::optional<int> index = co_await std::move(choosing);
    if (!owner)
        co_return;
    chosen(index);
}

} // namespace

ConversationMessageActionOverlayController::ConversationMessageActionOverlayController(QObject *parent)
    : QObject(parent)
{
}

ConversationMessageActionOverlayController::~ConversationMessageActionOverlayController()
{
    dismiss();
}

void ConversationMessageActionOverlayController::setHost(QWidget *host)
{
    m_host = host;
}

void ConversationMessageActionOverlayController::show(const QList<ConversationMessageAction> &actions, QPoint globalPosition)
{
    dismiss();
    if (actions.isEmpty())
        return;
    // Stored before the host check, so select() works with no menu drawn.
    m_actions = actions;
    const int generation = ++m_generation;
    if (!m_host)
        return;
    m_menu = new ConversationMessageActionMenu(m_host, actions, globalPosition);
    const QPointer<ConversationMessageActionOverlayController> self(this);
    fireAndForget(awaitMessageActionChoice(self, m_menu, [this, generation](std::optional<int> index) {
        if (generation != m_generation)
            return;
        if (!index) {
            // Closed by the barrier or Escape.
            m_actions.clear();
            m_menu.clear();
            return;
        }
        runChosen(generation, *index);
    }));
}

void ConversationMessageActionOverlayController::dismiss()
{
    // Raised before finish(), so the result it causes counts as outdated.
    ++m_generation;
    m_actions.clear();
    if (const QPointer<ConversationMessageActionMenu> menu = std::exchange(m_menu, nullptr))
        menu->finish(std::nullopt);
}

void ConversationMessageActionOverlayController::select(int index)
{
    if (index < 0 || index >= m_actions.size())
        return;
    if (m_menu) {
        m_menu->finish(index);
        return;
    }
    runChosen(m_generation, index);
}

void ConversationMessageActionOverlayController::runChosen(int generation, int index)
{
    if (generation != m_generation || index < 0 || index >= m_actions.size())
        return;
    // A copy, since clearing the list destroys the entry. It runs last because it may show another
    // menu.
    const std::function<void()> run = m_actions.at(index).onSelected;
    // Closed first: whatever the entry opens never stacks on the menu.
    m_actions.clear();
    m_menu.clear();
    ++m_generation;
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
