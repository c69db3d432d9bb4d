/*
 * Picks the toast text for a chat link that did not open.
 */
#include "viewmodels/messages/chat_link_open_result_message.h"

std::optional<QString> chatLinkOpenResultMessage(ChatLinkOpenResult result)
{
    switch (result) {
    case ChatLinkOpenResult::Invalid:
        return QStringLiteral("该链接暂不支持打开");
    case ChatLinkOpenResult::Failed:
        return QStringLiteral("链接暂时无法打开，请复制后在浏览器访问");
    // With no default label, compilers can warn when a new result is not handled.
    case ChatLinkOpenResult::Opened:
    case ChatLinkOpenResult::Ignored:
        break;
    }
    return std::nullopt;
}
