/*
 * Provides message builders and a fixture for searching a conversation's recent history without a
 * server. SearchFixture replaces the fake client's history call with one that serves the pages a
 * test filled in and records the cursors asked for. A test sets pages and makes the session and
 * guards ready, then calls openSearch, which builds the controller and runs its first load to the
 * end.
 */
#pragma once

#include "viewmodels/messages/conversation_page_state_fixture.h"
#include "viewmodels/messages/recent_message_search_page_controller.h"

#include <memory>

namespace recentsearchtest {

using conversationpagetest::ConversationPageFixture;
using conversationpagetest::kPeer;
using conversationpagetest::pageMessage;

inline ImMessage searchText(const QString &id, int second, const QString &text)
{
    ImMessage message = pageMessage(id, second);
    message.text = text;
    return message;
}

// The text is cleared so that a hit on this message can come from the file name alone.
inline ImMessage searchFile(const QString &id, int second, const QString &name)
{
    ImMessage message = pageMessage(id, second);
    message.kind = ImMessageKind::File;
    message.text.clear();
    message.file = ImFileContent { name, 10, QStringLiteral("https://files.test/") + id, std::nullopt };
    return message;
}

// The conversation's history in pages of the fake client, newest page first; each answers the id of the page
// after it.
struct SearchFixture : ConversationPageFixture {
    QList<QList<ImMessage>> pages;
    QList<std::optional<QString>> asked;
    std::optional<QString> stuckAt;

    SearchFixture()
    {
        client->onLoadHistoryPage = [this](ImConversationKey, std::optional<QString> before,
                                        qint64) -> QCoro::Task<ImHistoryPage> {
            asked << before;
            // "page-" is five characters long, so "page-2" gives index 2; no cursor means the
            // newest page, index 0.
            const int index = before ? before->mid(5).toInt() : 0;
            ImHistoryPage page;
            page.messages = pages.value(index);
            // Answering with the very cursor that was asked for imitates a history that no longer
            // moves on.
            if (stuckAt && before == stuckAt)
                page.nextBeforeMessageId = before;
            else if (index + 1 < pages.size())
                page.nextBeforeMessageId = QStringLiteral("page-%1").arg(index + 1);
            co_return page;
        };
    }

    std::unique_ptr<RecentMessageSearchPageController> search;

    void openSearch()
    {
        search = std::make_unique<RecentMessageSearchPageController>(*container, ImConversationKey::c2c(kPeer));
        testsupport::runTask(search->load());
    }

    [[nodiscard]] QStringList found(const QString &keyword) const
    {
        QStringList ids;
        for (const ImMessage &message : search->results(keyword))
            ids << message.id;
        return ids;
    }
};

} // namespace recentsearchtest
