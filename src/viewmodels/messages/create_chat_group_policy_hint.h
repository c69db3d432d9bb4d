#pragma once

#include <QString>
#include <QtGlobal>

struct ChatGroupCreationPolicy;

// "选择 2～99 位好友创建腾讯 Public 群，回调确认后进入", with the fallback note.
[[nodiscard]] QString createChatGroupPolicyHint(const ChatGroupCreationPolicy &policy);
[[nodiscard]] qint64 createChatGroupLowerBound(const ChatGroupCreationPolicy &policy);
