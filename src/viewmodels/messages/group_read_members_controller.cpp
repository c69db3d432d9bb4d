#include "viewmodels/messages/group_read_members_controller.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "utils/clock.h"
#include "utils/json_format_error.h"
#include "utils/text.h"
#include "viewmodels/messages/group_read_state.h"

#include <memory>

namespace {

QCoro::Task<bool> groupReadCountRefreshDone(std::function<QCoro::Task<void>()> refresh)
{
    auto running = refresh();
    co_await std::move(running);
    co_return true;
}

} // namespace

GroupReadMembersController::GroupReadMembersController(
    QString messageId, GroupReadState *readState, Sources sources, Clock &clock)
    : m_messageId(std::move(messageId))
    , m_readState(readState)
    , m_sources(std::move(sources))
    , m_clock(clock)
{
    GroupReadMembersViewState initial;
    initial.receipt = receiptFromState();
    publish(std::move(initial));
    if (m_readState)
        connect(m_readState, &StateHolderBase::stateChanged, this, &GroupReadMembersController::onReadStateChanged);
}

GroupReadMembersController::~GroupReadMembersController()
{
    dispose();
}

void GroupReadMembersController::start()
{
    load(true, false);
}

void GroupReadMembersController::showList(bool read)
{
    if (m_disposed || state().showRead == read)
        return;
    GroupReadMembersViewState next = state();
    next.showRead = read;
    next.members.clear();
    next.finished = false;
    next.listOutdated = false;
    next.loading = true;
    m_seenCursors.clear();
    m_loadedPages = 0;
    m_cursor.clear();
    publish(std::move(next));
    load(true, false);
}

bool GroupReadMembersController::canLoadMore() const
{
    const GroupReadMembersViewState &now = state();
    return !m_disposed && !now.loading && !m_busy && !now.failed && !now.finished && now.pendingChatCalls == 0
        && m_sources.isActive();
}

void GroupReadMembersController::loadMore()
{
    if (canLoadMore())
        load(false, false);
}

void GroupReadMembersController::retry()
{
    load(m_lastReset || m_busy, m_lastCountRefresh);
}

void GroupReadMembersController::refresh()
{
    load(true, true);
}

void GroupReadMembersController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    if (m_readState)
        disconnect(m_readState, nullptr, this, nullptr);
}

std::optional<ImGroupReadReceipt> GroupReadMembersController::receiptFromState() const
{
    if (!m_readState)
        return std::nullopt;
    const auto found = m_readState->state().constFind(m_messageId);
    if (found == m_readState->state().constEnd())
        return std::nullopt;
    return *found;
}

void GroupReadMembersController::onReadStateChanged()
{
    const std::optional<ImGroupReadReceipt> receipt = receiptFromState();
    if (receipt == state().receipt)
        return;
    GroupReadMembersViewState next = state();
    next.receipt = receipt;
    next.listOutdated = true;
    publish(std::move(next));
}

void GroupReadMembersController::publish(GroupReadMembersViewState next)
{
    next.active = m_sources.isActive && m_sources.isActive();
    setState(std::move(next));
}

void GroupReadMembersController::load(bool reset, bool refreshCounts)
{
    if (m_disposed || state().pendingChatCalls >= 1)
        return;
    if (!m_sources.isActive()) {
        publish(state()); // shows the closed-conversation text
        return;
    }
    GroupReadMembersViewState next = state();
    if (m_busy) {
        if (!reset)
            return;
        m_queuedReset = true;
        m_queuedCountRefresh = m_queuedCountRefresh || refreshCounts;
        ++m_generation; // the running load drops its results
        next.loading = true;
        publish(std::move(next));
        return;
    }
    if (!reset && next.finished)
        return;
    m_busy = true;
    const quint64 generation = ++m_generation;
    const int pages = reset ? qMax(m_loadedPages, 1) : 1;
    next.loading = true;
    next.failed = false;
    m_lastReset = reset;
    m_lastCountRefresh = refreshCounts;
    publish(std::move(next));
    fireAndForget(runLoad(generation, pages, reset, refreshCounts), [](std::exception_ptr) {});
}

template<typename T> QCoro::Task<T> GroupReadMembersController::guarded(QCoro::Task<T> call, std::function<void()> late)
{
    const QPointer<GroupReadMembersController> self(this);
    auto wentLate = std::make_shared<bool>(false);
    std::unique_ptr<ClockTimer> timer = m_clock.createTimer();
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [self, wentLate, late] {
        if (!self)
            return;
        *wentLate = true;
        GroupReadMembersViewState next = self->state();
        ++next.pendingChatCalls;
        self->publish(std::move(next));
        if (!self->m_disposed && late)
            late();
    });
    timer->start(kChatCallLimit, true);
    std::exception_ptr error;
    std::optional<T> value;
    try {
        value.emplace(co_await std::move(call));
    } catch (...) {
        error = std::current_exception();
    }
    timer->stop();
    if (*wentLate) {
        if (self) {
            GroupReadMembersViewState next = self->state();
            next.pendingChatCalls = qMax(0, next.pendingChatCalls - 1);
            self->publish(std::move(next));
        }
        if (error)
            std::rethrow_exception(error);
        throw TimeoutError(kChatCallLimit, QStringLiteral("请求超时"));
    }
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*value);
}

QCoro::Task<void> GroupReadMembersController::runCountRefresh(quint64 generation)
{
    const QPointer<GroupReadMembersController> self(this);
    try {
        auto refreshing = guarded<bool>(groupReadCountRefreshDone(m_sources.refreshCounts), [this] {
                GroupReadMembersViewState next = state();
                next.countsFailed = true;
                next.loading = false;
                publish(std::move(next));
            });
        (void)co_await std::move(refreshing);
    } catch (...) {
        if (self && generation == m_generation && m_sources.isActive()) {
            GroupReadMembersViewState next = state();
            next.countsFailed = true;
            publish(std::move(next));
        }
    }
}

QCoro::Task<void> GroupReadMembersController::runLoad(quint64 generation, int pages, bool reset, bool refreshCounts)
{
    const QPointer<GroupReadMembersController> self(this);
    const bool read = state().showRead;
    QList<ImGroupReadMember> members = reset ? QList<ImGroupReadMember> {} : state().members;
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < members.size(); ++i)
        positions.insert(members.at(i).userId, i);
    QSet<QString> seen = reset ? QSet<QString> {} : m_seenCursors;
    QString cursor = reset ? QString() : m_cursor;
    int loaded = reset ? 0 : m_loadedPages;
    bool finished = false;

    Completer<void> counts;
    if (refreshCounts) {
        GroupReadMembersViewState next = state();
        next.countsFailed = false;
        publish(std::move(next));
        counts.completeFrom(runCountRefresh(generation));
    } else {
        counts.complete();
    }
    const std::optional<ImGroupReadReceipt> receiptAtStart = state().receipt;

    try {
        bool stopped = false;
        for (int page = 0; page < pages; ++page) {
            auto loading = guarded<ImGroupReadMemberPage>(m_sources.loadPage(read, cursor), [this] {
                GroupReadMembersViewState next = state();
                next.failed = true;
                next.loading = false;
                publish(std::move(next));
            });
            const ImGroupReadMemberPage answer = co_await std::move(loading);
            if (!self)
                co_return;
            if (generation != m_generation || !m_sources.isActive()) {
                stopped = true;
                break;
            }
            if (!answer.isFinished
                && (Text::isBlank(answer.nextSeq) || answer.nextSeq == cursor || seen.contains(answer.nextSeq)))
                throw JsonFormatError("分页游标未前进");
            for (const ImGroupReadMember &member : answer.members) {
                const auto at = positions.constFind(member.userId);
                if (at != positions.constEnd()) {
                    members[*at] = member;
                } else {
                    positions.insert(member.userId, members.size());
                    members.append(member);
                }
            }
            seen.insert(cursor);
            cursor = answer.nextSeq;
            finished = answer.isFinished;
            ++loaded;
            if (finished)
                break;
        }
        if (!stopped) {
            m_seenCursors = seen;
            m_cursor = cursor;
            m_loadedPages = loaded;
            GroupReadMembersViewState next = state();
            next.members = members;
            next.finished = finished;
            if (reset && next.receipt == receiptAtStart)
                next.listOutdated = false;
            publish(std::move(next));
        }
    } catch (...) {
        if (!self)
            co_return;
        if (generation == m_generation && m_sources.isActive()) {
            GroupReadMembersViewState next = state();
            next.failed = true;
            publish(std::move(next));
        }
    }

    auto countsDone = counts.future();
    co_await std::move(countsDone);
    if (!self)
        co_return;
    m_busy = false;
    GroupReadMembersViewState next = state();
    if (generation == m_generation)
        next.loading = false;
    publish(std::move(next));
    if (m_queuedReset && !m_disposed && m_sources.isActive()) {
        const bool queuedCounts = m_queuedCountRefresh;
        m_queuedReset = false;
        m_queuedCountRefresh = false;
        load(true, queuedCounts);
    }
}
