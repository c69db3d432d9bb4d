/*
 * Opens a web link found in chat text: the text is parsed first, and only a valid address reaches
 * the guard and the launcher.
 */
#include "services/chat/chat_link_opener.h"

#include "utils/chat_message_links.h"

#include <QDesktopServices>

ChatLinkOpener::ChatLinkOpener(Launch launch, ActionGuard::TimeSource now)
    : m_launch(launch ? std::move(launch) : Launch(systemLaunch))
    , m_guard(ActionGuard::kDefaultInterval, std::move(now))
{
}

bool ChatLinkOpener::systemLaunch(const QUrl &uri)
{
    return QDesktopServices::openUrl(uri);
}

QCoro::Task<ChatLinkOpenResult> ChatLinkOpener::open(QString text, bool external)
{
    Q_UNUSED(external)
    const std::optional<QUrl> uri = chatWebUri(text);
    if (!uri)
        co_return ChatLinkOpenResult::Invalid;
    // The lambda holds copies of launcher and address, and turns a throwing launcher into Failed.
    auto run = m_guard.run([launch = m_launch, address = *uri]() {
        try {
            return launch(address) ? ChatLinkOpenResult::Opened : ChatLinkOpenResult::Failed;
        } catch (...) {
            return ChatLinkOpenResult::Failed;
        }
    });
    const std::optional<ChatLinkOpenResult> outcome = co_await std::move(run);
    // The action returns a result on each path, so an empty outcome means the guard did not run
    // it.
    co_return outcome.value_or(ChatLinkOpenResult::Ignored);
}
