/*
 * Polls a paged feed of social events and passes what is new to the hooks, as refreshes and as
 * alerts. Timer ticks and direct calls meet in trigger, which starts a cycle or joins the one
 * running, and a cycle overlaps the poll with a refresh of the summary. The poll walks the pages
 * from m_cursor, merges their events and delivers them once the walk ends. Hook failures are
 * swallowed, and the next tick carries on from the cursor reached. After each wait the code checks
 * that the object still exists and is active.
 */
#include "services/desktop/desktop_social_notification_sync.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

// The completion record of one cycle, shared by the cycle and everyone waiting in trigger. Its
// address also tells the cycle whether m_running is still its own.
struct SocialCycle {
    Completer<void> done;
};

namespace {

// A decimal integer of any size, compared without leading zeros.
std::optional<QString> decimal(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    qsizetype start = 0;
    // Stops before the last digit, so "007" becomes "7" and "000" becomes "0", not an empty text.
    while (start < text.size() - 1 && text.at(start) == QLatin1Char('0'))
        ++start;
    return text.mid(start);
}

int compareDecimals(const QString &a, const QString &b)
{
    // Needs operands without leading zeros: then the longer number is the larger ("10" over "9"),
    // and at equal length text order is numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// The page checked against the cursor held: the next cursor does not go back (and moves on when more is
// announced), and every event lies after the cursor and at most at the next one.
QString checkedNextCursor(const DesktopSocialPage &page, const std::optional<QString> &held)
{
    const QString cursor = held ? decimal(*held).value_or(QStringLiteral("0")) : QStringLiteral("0");
    const std::optional<QString> next = decimal(page.nextCursor);
    // An unchanged cursor is fine on a last page but not when more is announced, since the next
    // request would ask for the same page again.
    if (!next || compareDecimals(*next, cursor) < 0 || (page.hasMore && compareDecimals(*next, cursor) == 0))
        throw JsonFormatError("Invalid desktop cursor");
    for (const DesktopSocialEvent &event : page.items) {
        const QString sequence = decimal(event.sequence).value_or(QStringLiteral("0"));
        // With cursor 5 and next cursor 8, sequences 6 to 8 pass while 5 and 9 are refused. A
        // malformed sequence was turned into "0" above, which never lies after the cursor.
        if (compareDecimals(sequence, cursor) <= 0 || compareDecimals(sequence, *next) > 0)
            throw JsonFormatError("Invalid desktop cursor");
    }
    return *next;
}

} // namespace

QString desktopSocialRoute(const Json &refresh)
{
    const QString destination = JsonRead::lenientString(refresh, "destination");
    if (destination == QStringLiteral("friend_requests"))
        return QStringLiteral("/friends/requests");
    if (destination == QStringLiteral("friend_requests_outgoing"))
        return QStringLiteral("/friends/requests?tab=outgoing");
    if (destination == QStringLiteral("group_invitations"))
        return QStringLiteral("/chat-group-invitations?tab=incoming");
    if (destination == QStringLiteral("group_notices"))
        return QStringLiteral("/chat-group-invitations");
    if (destination == QStringLiteral("group_detail")) {
        const Json *group = JsonRead::findPresent(refresh, "group_id");
        bool ok = false;
        // A missing id leaves ok false and is refused like an unreadable one. An unknown
        // destination, by contrast, falls through to the messages page.
        const qint64 id = group ? JsonRead::textForm(*group).toLongLong(&ok) : 0;
        if (!ok)
            throw JsonFormatError("Invalid desktop event");
        return AppRoutes::chatGroupDetailPath(id);
    }
    return QStringLiteral("/messages");
}

DesktopSocialNotificationSync::DesktopSocialNotificationSync(Hooks hooks)
    : m_hooks(std::move(hooks))
    , m_cancel(CancelToken::create())
{
    m_timer.setInterval(kPollInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { fireAndForget(trigger(), [](std::exception_ptr) {}); });
}

DesktopSocialNotificationSync::~DesktopSocialNotificationSync()
{
    dispose();
}

bool DesktopSocialNotificationSync::active() const
{
    return !m_disposed && m_hooks.current && m_hooks.current();
}

void DesktopSocialNotificationSync::start()
{
    if (!active() || m_timer.isActive())
        return;
    m_timer.start();
    // The first cycle runs now instead of one interval later.
    fireAndForget(trigger(), [](std::exception_ptr) {});
}

void DesktopSocialNotificationSync::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_timer.stop();
    // Fetches receive this token, so one in flight learns of the disposal.
    m_cancel->cancel(QStringLiteral("desktop social sync disposed"));
}

QCoro::Task<void> DesktopSocialNotificationSync::trigger()
{
    if (!active())
        co_return;
    std::shared_ptr<SocialCycle> running = m_running;
    if (!running) {
        running = m_running = std::make_shared<SocialCycle>();
        // May end before it returns: the cycle is awaited through its own record.
        fireAndForget(cycle(QPointer<DesktopSocialNotificationSync>(this), running), [](std::exception_ptr) {});
    }
    const Completer<void> done = running->done;
    co_await done.future();
}

QCoro::Task<void> DesktopSocialNotificationSync::cycle(
    QPointer<DesktopSocialNotificationSync> self, std::shared_ptr<SocialCycle> running)
{
    // Both tasks begin when called, so the summary refresh does not wait for the poll to end; the
    // awaits below only wait for both.
    auto polling = poll(self);
    auto summary = refreshSummary(self);
    co_await std::move(polling);
    co_await std::move(summary);
    // Cleared before the completion, so that a waiter which calls trigger again starts a new
    // cycle. The completion itself must happen even when the object is gone, or the waiters would
    // stay suspended.
    if (self && self->m_running == running)
        self->m_running.reset();
    running->done.complete();
}

QCoro::Task<void> DesktopSocialNotificationSync::refreshSummary(QPointer<DesktopSocialNotificationSync> self)
{
    if (!self || !self->active() || !self->m_hooks.refreshSummary)
        co_return;
    try {
        // A copy of the hook, so the callable outlives the object if that is destroyed during the
        // wait.
        const auto refreshSummary = self->m_hooks.refreshSummary;
        auto refreshing = refreshSummary();
        co_await std::move(refreshing);
    } catch (...) {
    }
}

QCoro::Task<void> DesktopSocialNotificationSync::poll(QPointer<DesktopSocialNotificationSync> self)
{
    // The lists keep the order of first appearance, which a QHash does not.
    QStringList refreshOrder;
    QHash<QString, DesktopSocialEvent> refreshes;
    QStringList alertOrder;
    QHash<QString, DesktopSocialEvent> alerts;
    // Limits one cycle; pages beyond the limit are left to the next, which continues from
    // m_cursor.
    for (int pageIndex = 0; pageIndex < kMaxPagesPerCycle; ++pageIndex) {
        if (!self || !self->active())
            break;
        DesktopSocialPage page;
        try {
            const auto fetchPage = self->m_hooks.fetchPage;
            auto fetching = fetchPage(self->m_cursor, self->m_cancel);
            page = co_await std::move(fetching);
        } catch (...) {
            if (!self || !self->active())
                co_return;
            // Leaves the loop instead of returning: earlier pages of this cycle have already moved
            // the cursor, so their events must still be delivered below.
            break;
        }
        if (!self || !self->active())
            co_return;
        QString next;
        try {
            next = checkedNextCursor(page, self->m_cursor);
        } catch (...) {
            // The cursor has not moved, so the next cycle asks for the refused page again.
            break;
        }
        // The first page accepted only sets the starting position; its events cause neither
        // refresh nor alert.
        const bool first = !self->m_cursor;
        self->m_cursor = next;
        if (first)
            co_return;
        for (const DesktopSocialEvent &event : page.items) {
            const QString key = QString::fromStdString(event.refresh.dump());
            if (!refreshes.contains(key))
                refreshOrder.append(key);
            // A later event replaces the value but keeps the place. Alerts friend 6, group 7 and
            // friend 8 give one friend alert carrying 8, then one group alert.
            refreshes.insert(key, event);
            if (event.notify) {
                if (!alerts.contains(event.category()))
                    alertOrder.append(event.category());
                alerts.insert(event.category(), event);
            }
        }
        if (!page.hasMore)
            break;
    }
    if (!self || !self->active())
        co_return;
    for (const QString &key : refreshOrder) {
        if (!self || !self->active())
            co_return;
        // Caught for each event, so one failing refresh does not hold back the others or the
        // alerts.
        try {
            if (self->m_hooks.refresh)
                self->m_hooks.refresh(refreshes.value(key));
        } catch (...) {
        }
    }
    for (const QString &category : alertOrder) {
        // Checked in each round because showing the previous alert may have taken time. The cursor
        // is already past these events, so an alert that fails is not tried again.
        if (!self || !self->active())
            co_return;
        try {
            if (self->m_hooks.notify) {
                const auto notify = self->m_hooks.notify;
                auto notifying = notify(alerts.value(category));
                co_await std::move(notifying);
            }
        } catch (...) {
        }
    }
}
