/*
 * Stores one JSON avatar draft per account in the preferences. Each operation works out its key,
 * wraps the access in a job that holds its own copies of what it needs, queues the job on the
 * shared chain and awaits it. The preferences are opened inside the job, when its turn comes.
 */
#include "stores/onboarding/onboarding_avatar_store.h"

#include "platform/storage/preferences_store.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

OnboardingAvatarStore::OnboardingAvatarStore(OpenPreferences open, QString environment, QString apiBaseUrl)
    : m_open(std::move(open))
    , m_scope(environment + u'|' + apiBaseUrl + u'|')
{
}

// Environment and API base are part of the key, so the same user id on two servers has two drafts.
// With "dev", "api" and "7" the joined text "dev|api|7" ends the key as "dev%7Capi%7C7".
QString OnboardingAvatarStore::key(const QString &userId) const
{
    return QStringLiteral("onboarding_avatar_v1_") + Text::encodeUriComponent(QString(m_scope + userId));
}

QCoro::Task<std::optional<Json>> OnboardingAvatarStore::load(QString userId)
{
    const QString name = key(userId);
    const OpenPreferences open = m_open;
    auto job = [open, name]() -> QCoro::Task<std::optional<Json>> {
        const auto preferences = open();
        // Preferences that cannot be opened read as "no draft" here, while save() and remove()
        // throw in that case.
        const std::optional<QString> text = preferences ? preferences->getString(name) : std::nullopt;
        if (!text)
            co_return std::nullopt;
        Json value = JsonRead::parse(text->toUtf8());
        if (!value.is_object())
            throw JsonFormatError("the stored avatar draft is not an object");
        co_return value;
    };
    auto queued = m_chain.enqueue(std::move(job));
    std::optional<Json> value = co_await std::move(queued);
    co_return value;
}

QCoro::Task<void> OnboardingAvatarStore::save(QString userId, Json object)
{
    const QString name = key(userId);
    // The text is made before queuing, so the job writes this call's object however long it waits.
    const QString text = JsonRead::dumpCompact(object);
    const OpenPreferences open = m_open;
    auto job = [open, name, text]() -> QCoro::Task<void> {
        const auto preferences = open();
        if (!preferences || !preferences->setString(name, text))
            throw ClientError::onboardingState(QStringLiteral("无法保存头像草稿，请检查设备存储后重试"));
        co_return;
    };
    auto queued = m_chain.enqueue(std::move(job));
    co_await std::move(queued);
}

QCoro::Task<void> OnboardingAvatarStore::remove(QString userId)
{
    const QString name = key(userId);
    const OpenPreferences open = m_open;
    auto job = [open, name]() -> QCoro::Task<void> {
        const auto preferences = open();
        if (!preferences || !preferences->remove(name))
            throw ClientError::onboardingState(QStringLiteral("无法清理头像草稿"));
        co_return;
    };
    auto queued = m_chain.enqueue(std::move(job));
    co_await std::move(queued);
}
