#include "viewmodels/messages/member_picker_holder.h"

#include "models/chat/chat_group_member.h"
#include "utils/text.h"

bool memberPickerMatches(const ChatGroupMember &member, const QString &shownName, const QString &typed)
{
    const QString needle = Text::trim(typed).toLower();
    if (needle.isEmpty())
        return true;
    for (const QString *text : { &shownName, &member.nickname, &member.nicknameSortKey })
        if (text->toLower().contains(needle))
            return true;
    return false;
}
