#pragma once

#include "models/chat/group_message_pin_state.h"

// What the reader chose in the pinned-message list: go to a pin, unpin it, or unpin them all.
struct GroupPinnedListChoice final {
    enum class Action { Locate, Unpin, UnpinAll };

    Action action = Action::Locate;
    GroupPinnedMessage pin; // empty for UnpinAll
};
