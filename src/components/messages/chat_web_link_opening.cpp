/*
 * Opens a web link from a chat, directly for an official site and through the warning dialog for
 * any other, then reports a failure as a toast. An empty launch function ends it as Ignored before
 * anything is shown.
 */
#include "components/messages/chat_web_link_opening.h"

#include "components/common/nuvo_toast.h"
#include "components/messages/chat_external_link_dialog.h"
#include "models/chat/chat_link_policy.h"
#include "viewmodels/messages/chat_link_open_result_message.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<ChatLinkOpenResult> openChatWebLink(QWidget *context, std::function<bool()> stillActive,
    ChatLinkLaunch launch, ChatLinkPolicy policy, ChatMessageLink link)
{
    if (!launch)
        co_return ChatLinkOpenResult::Ignored;
    const QString text = link.text;
    const QUrl uri = link.uri;
    const bool official = policy.isOfficial(uri);
    const QPointer<QWidget> guardedContext(context);
    ChatLinkOpenResult result = ChatLinkOpenResult::Ignored;
    if (official) {
        auto opening = launch(text, false);
        result = co_await std::move(opening);
    } else {
        ChatExternalLinkContinue proceed = [launch, text] { return launch(text, true); };
        auto dialog = showChatExternalLinkDialog(context, stillActive, std::move(proceed), uri);
        result = co_await std::move(dialog);
    }
    // The widget may be deleted or the page left during the await, so both are checked before the
    // toast; the caller still gets the result.
    if (!guardedContext || (stillActive && !stillActive()))
        co_return result;
    if (const std::optional<QString> message = chatLinkOpenResultMessage(result))
        NuvoToast::show(guardedContext, *message);
    co_return result;
}
