#include "components/messages/conversation_message_action_menu_presenter.h"

#include "async/fire_and_forget.h"
#include "components/messages/conversation_message_action_menu.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"

#include <QWidget>

#include <utility>

namespace {

// Shows the menu; its choice comes through finished(), in the turn of the click.
QCoro::Task<void> showMessageActionMenu(QPointer<ConversationMessageActionMenu> menu)
{
    if (!menu)
        co_return;
    auto showing = menu->result();
    co_await std::move(showing);
}

} // namespace

ConversationMessageActionMenuPresenter::ConversationMessageActionMenuPresenter(
    ConversationMessageActionOverlayController &controller, QWidget *host)
    : QObject(host)
    , m_controller(&controller)
    , m_host(host)
{
    connect(&controller, &ConversationMessageActionOverlayController::menuShown, this,
        &ConversationMessageActionMenuPresenter::open);
    connect(&controller, &ConversationMessageActionOverlayController::menuClosed, this,
        &ConversationMessageActionMenuPresenter::close);
}

ConversationMessageActionMenuPresenter::~ConversationMessageActionMenuPresenter()
{
    close();
}

ConversationMessageActionMenu *ConversationMessageActionMenuPresenter::menu() const
{
    return m_menu;
}

void ConversationMessageActionMenuPresenter::open(const QList<ConversationMessageAction> &actions, QPoint globalPosition)
{
    close();
    if (!m_host)
        return;
    const int generation = m_generation;
    m_menu = new ConversationMessageActionMenu(m_host, actions, globalPosition);
    // Taken at the click itself: a resumption a turn later would lose the choice to anything queued in between
    // that closes the menu (a jump to the newest message, a group's members or receipts moving the list).
    connect(m_menu, &ConversationMessageActionMenu::finished, this,
        [this, generation](std::optional<int> index) { chosen(generation, index); });
    fireAndForget(showMessageActionMenu(m_menu));
}

void ConversationMessageActionMenuPresenter::close()
{
    ++m_generation;
    if (const QPointer<ConversationMessageActionMenu> menu = std::exchange(m_menu, nullptr))
        menu->finish(std::nullopt);
}

void ConversationMessageActionMenuPresenter::chosen(int generation, std::optional<int> index)
{
    if (generation != m_generation)
        return;
    // The menu closed itself; what the controller does next must not close it again.
    m_menu.clear();
    ++m_generation;
    if (!m_controller)
        return;
    if (index)
        m_controller->select(*index);
    else
        m_controller->dismiss(); // closed by the barrier or Escape
}
