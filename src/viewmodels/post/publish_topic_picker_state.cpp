/*
 * Holds a fetched topic list, the user's ticks and the progress flags in one value that is copied,
 * changed and set back whole. Both load and retry go through fetch, which settles the loading and
 * failed flags itself; retry only wraps it in its own flag. Toggling can happen while a fetch is
 * suspended, so code that resumes reads the state again instead of reusing an earlier copy.
 */
#include "viewmodels/post/publish_topic_picker_state.h"

#include "api/feed/feed_repository.h"
#include "viewmodels/post/publish_post_page_state.h"

#include <QPointer>

PublishTopicPickerState::PublishTopicPickerState(
    std::shared_ptr<FeedRepository> repository, QList<ContentTopic> initial, std::optional<qint64> lockedTopicId)
    : ScreenStateHolder({}, {}, std::chrono::milliseconds(0))
    , m_repository(std::move(repository))
    , m_lockedTopicId(lockedTopicId)
{
    PublishTopicPickerFields fields;
    fields.selected = std::move(initial);
    setState(std::move(fields));
}

PublishTopicPickerState::~PublishTopicPickerState() = default;

bool PublishTopicPickerState::isSelected(qint64 id) const
{
    return std::any_of(state().selected.cbegin(), state().selected.cend(),
        [id](const ContentTopic &topic) { return topic.id == id; });
}

QString PublishTopicPickerState::countText() const
{
    // Two chosen topics give "2/3". The 3 is written out here and in the toast, so both must
    // change together with kMaxTopics.
    return QString::number(state().selected.size()) + QStringLiteral("/3");
}

QCoro::Task<void> PublishTopicPickerState::load()
{
    if (m_started)
        co_return;
    // Set before the fetch suspends, so a second call made meanwhile returns at once. It is never
    // cleared: after a failure only retry fetches again.
    m_started = true;
    auto fetching = fetch();
    co_await std::move(fetching);
}

QCoro::Task<void> PublishTopicPickerState::retry()
{
    auto running = runAction([this](ScreenAction &) -> QCoro::Task<void> {
        PublishTopicPickerFields next = state();
        next.retrying = true;
        setState(std::move(next));
        QPointer<PublishTopicPickerState> self(this);
        auto fetching = fetch();
        co_await std::move(fetching);
        if (!self)
            co_return;
        PublishTopicPickerFields done = state();
        done.retrying = false;
        setState(std::move(done));
    });
    (void)co_await std::move(running);
}

QCoro::Task<void> PublishTopicPickerState::fetch()
{
    PublishTopicPickerFields loading = state();
    loading.loading = true;
    loading.failed = false;
    setState(std::move(loading));
    QPointer<PublishTopicPickerState> self(this);
    // The coroutine's own reference keeps the repository alive if the holder is destroyed during
    // the request.
    std::shared_ptr<FeedRepository> repository = m_repository;
    std::optional<QList<ContentTopic>> topics;
    try {
        auto request = repository->fetchContentTopics();
        topics = co_await std::move(request);
    } catch (...) {
    }
    if (!self)
        co_return;
    PublishTopicPickerFields next = state();
    next.loading = false;
    // An empty list counts as success. Only an exception sets failed, and topics from an earlier
    // fetch then stay in place.
    next.failed = !topics;
    if (topics)
        next.topics = std::move(*topics);
    setState(std::move(next));
}

void PublishTopicPickerState::toggle(const ContentTopic &topic)
{
    PublishTopicPickerFields next = state();
    if (isSelected(topic.id)) {
        // Without a locked topic the optional is empty and equals no id, so any chosen topic can
        // be removed.
        if (topic.id == m_lockedTopicId)
            return;
        next.selected.removeIf([&](const ContentTopic &chosen) { return chosen.id == topic.id; });
    } else if (next.selected.size() < PublishPostPageState::kMaxTopics) {
        next.selected << topic;
    } else {
        Q_EMIT toastRequested(QStringLiteral("最多选择 3 个话题"));
        return;
    }
    setState(std::move(next));
}
