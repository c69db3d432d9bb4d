/*
 * Shows the pins held by the page state and turns banner taps into calls on the pins holder.
 * Control also runs the other way: the holder asks for the pinned list or a confirmation through
 * two presenters installed here, and awaits the answer. Each state change redraws the banner from
 * scratch, so nothing about the pins is stored in this object.
 */
#include "pages/messages/conversation_page_pins.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/messages/group_pinned_message_banner.h"
#include "components/messages/group_pinned_message_list_sheet.h"
#include "components/messages/group_pinned_message_style.h"
#include "components/messages/message_timeline_view.h"
#include "providers/provider_container.h"
#include "stores/messages/user_display_names.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_pins_holder.h"

#include <QTimer>
#include <QVBoxLayout>


ConversationPagePins::ConversationPagePins(ConversationPageState &state, ProviderContainer &container,
    QVBoxLayout &topSlot, QWidget &overlayHost, MessageTimelineView &timeline)
    : QObject(&overlayHost)
    , m_state(state)
    , m_container(container)
    , m_overlayHost(overlayHost)
{
    m_banner = new GroupPinnedMessageBanner(&overlayHost);
    m_banner->hide();
    topSlot.addWidget(m_banner);
    ConversationPageState *pageState = &state;
    connect(m_banner, &GroupPinnedMessageBanner::tapped, this, [pageState] { pageState->pins().cyclePinnedMessage(); });
    connect(m_banner, &GroupPinnedMessageBanner::listRequested, this,
        [pageState] { fireAndForget(pageState->pins().openPinnedMessageList()); });
    connect(pageState, &ConversationPageState::changed, this, &ConversationPagePins::render);
    // The timeline is a widget that can be destroyed before the state sends its last request, so
    // it is held by a guarded pointer.
    const QPointer<MessageTimelineView> shown(&timeline);
    connect(pageState, &ConversationPageState::scrollToMessageRequested, this, [shown](const QString &identity) {
        if (shown)
            shown->scrollToIdentity(identity, true);
    });
    const QPointer<ConversationPagePins> self(this);
    // The state outlives this object and keeps the presenters, so each tests the guarded pointer
    // first. When this object is gone the answers are no choice and not confirmed, which leaves
    // the pins as they are.
    state.pins().setPinPresenters(
        [self](GroupMessagePinState pins, bool mayManage) -> QCoro::Task<std::optional<GroupPinnedListChoice>> {
            if (!self)
                co_return std::nullopt;
            auto showing = self->showPinnedList(std::move(pins), mayManage);
            co_return co_await std::move(showing);
        },
        [self](QString title, QString message) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            auto asking = self->confirmUnpinAll(std::move(title), std::move(message));
            co_return co_await std::move(asking);
        });
    // The state may already hold pins at this point, and no change signal would come for them.
    render();
}

void ConversationPagePins::render()
{
    const ConversationPinsHolder &pins = m_state.pins();
    const std::optional<GroupPinnedMessage> pin = pins.displayedPinnedMessage();
    // The pin alone is not enough: pinState is dereferenced below for the total, so both must be
    // present.
    if (!pin || !pins.state().pinState) {
        m_banner->hide();
        return;
    }
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    // The group notice stands above the banner once the group's record is loaded.
    const int topInset = m_state.group().state().groupDetail ? style.topInsetBelowNotice : style.topInsetWithoutNotice;
    m_banner->setContent(*pin, pins.displayedPinPosition(), int(pins.state().pinState->items.size()), topInset);
    m_banner->show();
}

QCoro::Task<std::optional<GroupPinnedListChoice>> ConversationPagePins::showPinnedList(
    GroupMessagePinState pins, bool mayManage)
{
    const UserDisplayNames names = m_container.read(userDisplayNamesProvider);
    // The names are captured by value because the sheet calls this after the current function has
    // handed it over.
    GroupPinnedMessageListSheet::SenderName senderName = [names](const GroupPinnedMessage &pin) {
        UserDisplayNameArgs person;
        // A blank sender id stays unset instead of being passed as an empty one, so the lookup
        // then rests on the sender's display name alone.
        if (!pin.senderImUserId.trimmed().isEmpty())
            person.imUserId = pin.senderImUserId.trimmed();
        return names.resolve(pin.senderDisplayName.trimmed(), person).trimmed();
    };
    // The coroutine stays suspended while the sheet is open. The pin list is moved into it, so
    // pins must not be read afterwards.
    auto choosing = GroupPinnedMessageListSheet::choose(&m_overlayHost, std::move(pins), mayManage, std::move(senderName));
    co_return co_await std::move(choosing);
}

QCoro::Task<bool> ConversationPagePins::confirmUnpinAll(QString title, QString message)
{
    auto asking = NuvoAlertDialog::confirm(&m_overlayHost, std::move(title), std::move(message), QStringLiteral("确认取消"), true);
    co_return co_await std::move(asking);
}
