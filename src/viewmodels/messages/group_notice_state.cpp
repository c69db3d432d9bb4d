#include "viewmodels/messages/group_notice_state.h"

#include "utils/text.h"

bool GroupNoticeSessionKey::canLoad() const
{
    return authenticated && userId && !Text::isBlank(*userId);
}

GroupNoticeState GroupNoticeState::empty(GroupNoticeSessionKey key)
{
    GroupNoticeState state;
    state.sessionKey = std::move(key);
    return state;
}
