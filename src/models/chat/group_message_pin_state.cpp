/*
 * Reads a group's pinned messages from either a list or a single object, and looks one up by its
 * message id. Elements that are not objects are passed over, and missing versions become 0, so a
 * partial answer still gives a state.
 */
#include "models/chat/group_message_pin_state.h"

#include "utils/json_read.h"
#include "utils/text.h"

namespace {

QString groupPinText(const Json &object, std::string_view key)
{
    // Ids are stored trimmed, which lets findByProviderMessageId trim its argument and then
    // compare exactly.
    return Text::trim(JsonRead::lenientText(object, key));
}

std::optional<Instant> groupPinTime(const Json &object, std::string_view key)
{
    return JsonRead::lenientInstant(object, key); // an Instant carries no zone: it is UTC already
}

} // namespace

GroupPinnedMessage GroupPinnedMessage::fromJson(const Json &object)
{
    GroupPinnedMessage pin;
    pin.id = groupPinText(object, "id");
    pin.providerMessageId = groupPinText(object, "provider_message_id");
    // Sequence and random stay optional, so an absent number can be told from a real 0.
    pin.providerMessageSequence = JsonRead::toInt(object, "provider_message_sequence");
    pin.providerMessageRandom = JsonRead::toInt(object, "provider_message_random");
    pin.senderImUserId = groupPinText(object, "sender_im_user_id");
    pin.senderDisplayName = groupPinText(object, "sender_display_name");
    pin.messageKind = groupPinText(object, "message_kind");
    pin.previewText = groupPinText(object, "preview_text");
    pin.sentAt = groupPinTime(object, "sent_at");
    pin.pinnedAt = groupPinTime(object, "pinned_at");
    pin.version = JsonRead::toInt(object, "version").value_or(0);
    return pin;
}

GroupMessagePinState GroupMessagePinState::fromJson(const Json &object)
{
    GroupMessagePinState state;
    state.pinVersion = JsonRead::toInt(object, "pin_version").value_or(0);
    const Json *items = JsonRead::find(object, "items");
    // An "items" array wins even when it yields no pin; "item" is read when "items" is absent or
    // not an array.
    if (items && items->is_array()) {
        for (const Json &element : *items) {
            if (!element.is_object())
                continue;
            GroupPinnedMessage pin = GroupPinnedMessage::fromJson(element);
            // Skipped elements do not count towards the limit: of 12 objects, 2 of them without an
            // id, the other 10 are kept.
            if (pin.id.isEmpty())
                continue;
            state.items.append(std::move(pin));
            if (state.items.size() == kMaxItems)
                break;
        }
    } else if (const Json *item = JsonRead::find(object, "item"); item && item->is_object()) {
        // Unlike the list elements, this pin is kept even when its id is empty.
        state.items.append(GroupPinnedMessage::fromJson(*item));
    }
    return state;
}

std::optional<GroupPinnedMessage> GroupMessagePinState::findByProviderMessageId(const QString &providerMessageId) const
{
    const QString id = Text::trim(providerMessageId);
    // A pin decoded without a message id holds an empty one, which a blank search would otherwise
    // match.
    if (id.isEmpty())
        return std::nullopt;
    for (const GroupPinnedMessage &pin : items) {
        if (pin.providerMessageId == id)
            return pin;
    }
    return std::nullopt;
}
