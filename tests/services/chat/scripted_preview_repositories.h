/*
 * Stands in for the network in preview tests. Each load is appended to a list with its key and
 * cancel token and hands back a task that stays pending until the test completes or fails the
 * recorded answer. Both repositories forward to the same recorder, so a test lets the loads start
 * first and then picks a call by its arrival index.
 */
#pragma once

#include "api/chat/chat_share_preview_repository.h"
#include "api/chat/web_page_preview_repository.h"
#include "async/completer.h"

#include <QList>

// Preview repositories whose answers the test gives by hand, recording every call.
template<class Answer> struct ScriptedPreviewCalls {
    struct Call {
        QString key;
        CancelTokenPtr cancelToken;
        Completer<Answer> answer;
    };
    QList<Call> calls;

    QCoro::Task<Answer> record(QString key, CancelTokenPtr cancelToken)
    {
        Completer<Answer> answer;
        // The list keeps a copy of the completer while the local one yields the future, so both
        // must refer to one shared state: completing calls[i].answer resumes whoever awaits the
        // returned task.
        calls.append(Call { std::move(key), std::move(cancelToken), answer });
        return answer.future();
    }
};

class ScriptedWebPagePreviewRepository final : public WebPagePreviewRepository {
public:
    ScriptedPreviewCalls<std::optional<WebPagePreview>> script;

    QCoro::Task<std::optional<WebPagePreview>> load(QString url, CancelTokenPtr cancelToken) override
    {
        return script.record(std::move(url), std::move(cancelToken));
    }
};

class ScriptedChatSharePreviewRepository final : public ChatSharePreviewRepository {
public:
    ScriptedPreviewCalls<ChatSharePreview> script;

    QCoro::Task<ChatSharePreview> load(QString token, CancelTokenPtr cancelToken) override
    {
        return script.record(std::move(token), std::move(cancelToken));
    }
};
