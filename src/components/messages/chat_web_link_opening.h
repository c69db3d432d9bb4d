#pragma once

#include "models/chat/chat_link_open_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ChatLinkPolicy;
class QWidget;
struct ChatMessageLink;

// Launches a link's text outside the app (external: after the outside-site warning).
using ChatLinkLaunch = std::function<QCoro::Task<ChatLinkOpenResult>(QString text, bool external)>;

// Opens a chat link that leads to no screen of the app (neither a content page nor a share link): an official
// site opens at once, any other only after the outside-site warning. While stillActive() holds afterwards, an
// invalid link toasts "该链接暂不支持打开" and a failed launch "链接暂时无法打开，请复制后在浏览器访问".
[[nodiscard]] QCoro::Task<ChatLinkOpenResult> openChatWebLink(QWidget *context, std::function<bool()> stillActive,
    ChatLinkLaunch launch, ChatLinkPolicy policy, ChatMessageLink link);
