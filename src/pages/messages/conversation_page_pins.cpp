#include "pages/messages/conversation_page.h"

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

namespace {

const QString kUnpinAllConfirmLabel = QStringLiteral("确认取消");

} // namespace

// The pinned-message banner sits in the top slot below the group notice; the list and the confirmation before
// unpinning all open over the page.
void ConversationPage::setUpPins()
{
    m_pinnedBanner = new GroupPinnedMessageBanner(this);
    m_pinnedBanner->hide();
    m_topSlot->addWidget(m_pinnedBanner);
    ConversationPageState *state = m_state.get();
    connect(m_pinnedBanner, &GroupPinnedMessageBanner::tapped, this, [state] { state->pins().cyclePinnedMessage(); });
    connect(m_pinnedBanner, &GroupPinnedMessageBanner::listRequested, this,
        [state] { fireAndForget(state->pins().openPinnedMessageList()); });
    connect(state, &ConversationPageState::changed, this, &ConversationPage::renderPins);
    connect(state, &ConversationPageState::scrollToMessageRequested, this, [this](const QString &identity) {
        m_timeline->scrollToIdentity(identity, true);
    });
    const QPointer<ConversationPage> self(this);
    state->pins().setPinPresenters(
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
    renderPins();
}

void ConversationPage::renderPins()
{
    const ConversationPinsHolder &pins = m_state->pins();
    const std::optional<GroupPinnedMessage> pin = pins.displayedPinnedMessage();
    if (!pin || !pins.state().pinState) {
        m_pinnedBanner->hide();
        return;
    }
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    // The group notice stands above the banner once the group's record is loaded.
    const int topInset = m_state->group().state().groupDetail ? style.topInsetBelowNotice : style.topInsetWithoutNotice;
    m_pinnedBanner->setContent(*pin, pins.displayedPinPosition(), int(pins.state().pinState->items.size()), topInset);
    m_pinnedBanner->show();
}

QCoro::Task<std::optional<GroupPinnedListChoice>> ConversationPage::showPinnedList(
    GroupMessagePinState pins, bool mayManage)
{
    const UserDisplayNames names = m_container.read(userDisplayNamesProvider);
    GroupPinnedMessageListSheet::SenderName senderName = [names](const GroupPinnedMessage &pin) {
        UserDisplayNameArgs person;
        if (!pin.senderImUserId.trimmed().isEmpty())
            person.imUserId = pin.senderImUserId.trimmed();
        return names.resolve(pin.senderDisplayName.trimmed(), person).trimmed();
    };
    auto choosing = GroupPinnedMessageListSheet::choose(overlayHost(), std::move(pins), mayManage, std::move(senderName));
    co_return co_await std::move(choosing);
}

QCoro::Task<bool> ConversationPage::confirmUnpinAll(QString title, QString message)
{
    auto asking = NuvoAlertDialog::confirm(overlayHost(), std::move(title), std::move(message), kUnpinAllConfirmLabel, true);
    co_return co_await std::move(asking);
}
