#include "viewmodels/messages/message_center_summary_controller.h"

#include "api/notification/notification_repository.h"
#include "async/shared_task.h"

#include <QPointer>

struct MessageCenterSummaryController::RunningRefresh final {
    MessageCenterSessionKey key;
    std::optional<SharedTask<MessageCenterSummary>> task;
};

MessageCenterSummaryController::MessageCenterSummaryController(
    KeySource currentKey, RepositorySource repository, QObject *parent)
    : AsyncStateHolder<MessageCenterSummary>(parent)
    , m_currentKey(std::move(currentKey))
    , m_repository(std::move(repository))
{
}

MessageCenterSummaryController::~MessageCenterSummaryController() = default;

void MessageCenterSummaryController::load(const MessageCenterSessionKey &key)
{
    if (!key.canLoad()) {
        // No request: a signed-out or onboarding session has nothing to count.
        dropPendingLoad();
        m_loadedKey = key;
        setState(AsyncValue<MessageCenterSummary>::data(MessageCenterSummary{}));
        return;
    }
    auto loading = AsyncStateHolder<MessageCenterSummary>::load(fetchForLoad(key));
    (void)loading;
}

QCoro::Task<MessageCenterSummary> MessageCenterSummaryController::fetchForLoad(MessageCenterSessionKey key)
{
    const QPointer<MessageCenterSummaryController> self(this);
    const std::shared_ptr<NotificationRepository> repository = m_repository();
    auto fetching = repository->fetchMessageCenterSummary();
    MessageCenterSummary summary = co_await std::move(fetching);
    if (self && m_currentKey() == key)
        m_loadedKey = key;
    co_return summary;
}

QCoro::Task<MessageCenterSummary> MessageCenterSummaryController::refresh()
{
    const MessageCenterSessionKey key = m_currentKey();
    if (!key.canLoad()) {
        m_loadedKey = key;
        setState(AsyncValue<MessageCenterSummary>::data(MessageCenterSummary{}));
        co_return MessageCenterSummary{};
    }
    if (m_running && m_running->key == key && m_running->task) {
        const SharedTask<MessageCenterSummary> joined = *m_running->task;
        auto joining = joined.wait();
        MessageCenterSummary summary = co_await std::move(joining);
        co_return summary;
    }
    auto running = std::make_shared<RunningRefresh>();
    running->key = key;
    m_running = running;
    auto run = runRefresh(key, state().hasValue(), running);
    running->task.emplace(std::move(run));
    const SharedTask<MessageCenterSummary> task = *running->task;
    auto waiting = task.wait();
    MessageCenterSummary summary = co_await std::move(waiting);
    co_return summary;
}

QCoro::Task<MessageCenterSummary> MessageCenterSummaryController::runRefresh(
    MessageCenterSessionKey key, bool hadValue, std::shared_ptr<RunningRefresh> running)
{
    const QPointer<MessageCenterSummaryController> self(this);
    const std::shared_ptr<NotificationRepository> repository = m_repository();
    std::optional<MessageCenterSummary> fetched;
    std::exception_ptr failure;
    try {
        auto fetching = repository->fetchMessageCenterSummary();
        fetched = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // A refresh for an older key must not clear a newer one that started meanwhile.
        if (m_running == running)
            m_running.reset();
        const bool sameKey = m_currentKey() == key;
        if (fetched && sameKey) {
            m_loadedKey = key;
            setState(AsyncValue<MessageCenterSummary>::data(*fetched));
        } else if (failure && sameKey && !hadValue) {
            setState(AsyncValue<MessageCenterSummary>::error(failure));
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return *fetched;
}

QCoro::Task<void> MessageCenterSummaryController::refreshSilently()
{
    try {
        auto refreshing = refresh();
        (void)co_await std::move(refreshing);
    } catch (...) {
        // Silent by contract: the badges keep what they showed.
    }
}

void MessageCenterSummaryController::correct(
    const std::function<std::optional<MessageCenterSummary>(const MessageCenterSummary &)> &change)
{
    if (!isLoadedFor(m_currentKey()) || !state().hasValue())
        return;
    if (std::optional<MessageCenterSummary> changed = change(state().value()))
        setState(AsyncValue<MessageCenterSummary>::data(*changed));
}

void MessageCenterSummaryController::decrementAnnouncementUnreadCount()
{
    correct([](const MessageCenterSummary &summary) -> std::optional<MessageCenterSummary> {
        if (summary.announcementUnreadCount <= 0)
            return std::nullopt;
        return summary.copyWith(std::nullopt, summary.announcementUnreadCount - 1);
    });
}

void MessageCenterSummaryController::updateSystemMessageUnreadCount(qint64 count)
{
    correct([count](const MessageCenterSummary &summary) -> std::optional<MessageCenterSummary> {
        return summary.copyWith(std::max<qint64>(count, 0));
    });
}
