#include "components/messages/conversation_message_action_menu_presenter.h"

#include "async/fire_and_forget.h"
#include "components/messages/conversation_message_action_menu.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"

#include <QWidget>

#include <functional>
#include <utility>

namespace {

QCoro::Task<void> awaitMessageActionChoice(QPointer<ConversationMessageActionMenuPresenter> owner,
    QPointer<ConversationMessageActionMenu> menu, std::function<void(std::optional<int>)> chosen)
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
    const QPointer<ConversationMessageActionMenuPresenter> self(this);
    fireAndForget(awaitMessageActionChoice(self, m_menu,
        [this, generation](std::optional<int> index) { chosen(generation, index); }));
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
