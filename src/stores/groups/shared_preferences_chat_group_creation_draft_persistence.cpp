/*
 * Keeps one group creation draft per user as JSON text in the preferences store. Saving files a
 * draft under its own ownerUserId; loading returns it only if the stored owner matches the
 * requested user and the clock has not passed its expiry. The coroutines await nothing, so the
 * store work is done by the time a call returns its task.
 */
#include "stores/groups/shared_preferences_chat_group_creation_draft_persistence.h"

#include "models/chat/chat_group_creation_draft.h"
#include "platform/storage/preferences_store.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/json_format_error.h"

SharedPreferencesChatGroupCreationDraftPersistence::SharedPreferencesChatGroupCreationDraftPersistence(
    std::shared_ptr<PreferencesStore> preferences, Clock &clock)
    : m_preferences(std::move(preferences))
    , m_clock(clock)
{
}

QString SharedPreferencesChatGroupCreationDraftPersistence::keyFor(qint64 userId)
{
    return kKeyPrefix + QString::number(userId);
}

QCoro::Task<std::optional<ChatGroupCreationDraft>> SharedPreferencesChatGroupCreationDraftPersistence::load(
    qint64 userId)
{
    const QString key = keyFor(userId);
    const std::optional<QString> text = m_preferences->getString(key);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    try {
        const Json value = Json::parse(text->toStdString());
        if (!value.is_object())
            throw JsonFormatError("draft must be object");
        ChatGroupCreationDraft draft = ChatGroupCreationDraft::fromJson(value);
        // The owner inside the JSON is checked as well as the key: a draft with owner 9 found
        // under the key of user 7 is not returned.
        if (draft.ownerUserId == userId && !draft.isExpiredAt(m_clock.now()))
            co_return draft;
    } catch (...) {
        // A broken value is discarded like a foreign or an expired one.
    }
    // The result is ignored, so a failed removal still reads as "no draft" instead of an error.
    m_preferences->remove(key);
    co_return std::nullopt;
}

QCoro::Task<void> SharedPreferencesChatGroupCreationDraftPersistence::save(ChatGroupCreationDraft draft)
{
    const QString text = QString::fromStdString(draft.toJson().dump());
    if (!m_preferences->setString(keyFor(draft.ownerUserId), text))
        throw ClientError::chatShown(ClientError::Kind::Storage, kSaveFailedMessage);
    // Makes the function a coroutine, so the exception above reaches whoever awaits the task.
    co_return;
}

QCoro::Task<void> SharedPreferencesChatGroupCreationDraftPersistence::clear(qint64 userId)
{
    if (!m_preferences->remove(keyFor(userId)))
        throw ClientError::chatShown(ClientError::Kind::Storage, kSaveFailedMessage);
    co_return;
}
