#pragma once

#include "viewmodels/messages/group_pinned_list_choice.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

// How the conversation screen shows its pin list: the pins as they are now and whether the viewer may unpin;
// resolves once the list closed, with the reader's choice or none.
using GroupPinnedListPresenter
    = std::function<QCoro::Task<std::optional<GroupPinnedListChoice>>(GroupMessagePinState pins, bool mayManage)>;
// Asks before every pin is removed; true only when the reader confirmed.
using GroupUnpinAllConfirmation = std::function<QCoro::Task<bool>(QString title, QString message)>;
