#pragma once

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/single_flight.h"
#include "components/common/nuvo_paged_list_base.h"
#include "models/common/cursor_page.h"
#include "providers/async_value.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

// Everything a screen gives a paged list; fixed for the life of the view.
template<typename T> struct NuvoPagedListOptions final {
    using Page = CursorPage<T>;
    // A cursor of none asks for the first page.
    std::function<QCoro::Task<Page>(std::optional<QString> cursor)> loader;
    // Identity for de-duplication across pages: the first occurrence wins.
    std::function<QString(const T &)> keyOf;
    std::function<QWidget *(const T &)> itemBuilder;
    QString emptyLabel;
    bool embedded = false;
    bool showFailures = true;
    // Default: the page's items.
    std::function<QList<T>(const Page &)> itemsOf;
    // Default: the page's next cursor while it says it has more. None or empty ends the list.
    std::function<std::optional<QString>(const Page &)> nextCursorOf;
    std::function<QWidget *(const QList<T> &shown)> headerBuilder;
    QWidget *footer = nullptr;
    // Awaited at the end of every successful refresh (screens reload their own summary with it).
    std::function<QCoro::Task<void>()> onRefresh;
    QMargins padding;
};

// The endless list fed page by page from a cursor API. It keeps the cursors it has opened, merges their
// pages in order without repeating a key, loads the next page near the end, retries a failed page, and
// runs at most one refresh at a time. While a refresh runs it keeps showing the items it had.
template<typename T> class NuvoPagedList final : public NuvoPagedListBase {
public:
    using Page = CursorPage<T>;
    using Cursor = std::optional<QString>;

    explicit NuvoPagedList(NuvoPagedListOptions<T> options, QWidget *parent = nullptr)
        : NuvoPagedListBase(options.embedded, options.showFailures, options.emptyLabel, options.padding, parent)
        , m_options(std::move(options))
    {
        if (!m_options.itemsOf)
            m_options.itemsOf = [](const Page &page) { return page.items; };
        if (!m_options.nextCursorOf)
            m_options.nextCursorOf = [](const Page &page) { return page.hasMore ? page.nextCursor : Cursor(); };
        setFooter(m_options.footer);
        m_cursors.append(Cursor());
        load(Cursor());
        recompute();
    }

    QCoro::Task<void> refresh() override
    {
        return m_refreshFlight.run([this] { return runRefresh(); });
    }

    void more() override
    {
        if (m_refreshing || m_appendScheduled)
            return;
        const AsyncValue<Page> &last = slot(m_cursors.back()).value;
        if (last.isLoading() || last.hasError() || !last.hasValue())
            return;
        const Cursor next = m_options.nextCursorOf(*last.maybeValue());
        if (!next || next->isEmpty() || m_cursors.contains(next))
            return;
        m_appendScheduled = true;
        m_cursors.append(next);
        load(next);
        recompute();
        // One cursor per frame: a burst of scroll events must not open several pages.
        QTimer::singleShot(0, this, [this] { m_appendScheduled = false; });
    }

    void retryMore() override
    {
        if (m_refreshing)
            return;
        if (!slot(m_cursors.back()).value.isLoading())
            load(m_cursors.back());
    }

    // A reload of the first page started elsewhere (after an action that changed the list): once it has a
    // value the list goes back to its first page.
    void invalidateFirstPage() { load(Cursor()); recompute(); }

    [[nodiscard]] NuvoPagedListRows rows() const override { return m_rows; }
    [[nodiscard]] const QList<T> &shownItems() const { return m_shown; }
    [[nodiscard]] const QList<Cursor> &cursors() const { return m_cursors; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }

protected:
    [[nodiscard]] qsizetype shownItemCount() const override { return m_shown.size(); }
    [[nodiscard]] QString shownItemKey(qsizetype index) const override { return m_options.keyOf(m_shown.at(index)); }
    [[nodiscard]] QWidget *buildItem(qsizetype index) override
    {
        return m_options.itemBuilder ? m_options.itemBuilder(m_shown.at(index)) : nullptr;
    }
    [[nodiscard]] QWidget *buildHeader() override
    {
        return m_options.headerBuilder ? m_options.headerBuilder(m_shown) : nullptr;
    }

private:
    struct Slot {
        AsyncValue<Page> value;
        std::uint64_t run = 0;
        // Settled when the load in flight ends; a refresh awaits it.
        Completer<void> settled;
    };

    Slot &slot(const Cursor &cursor) { return m_slots[cursor]; }
    const Slot &slot(const Cursor &cursor) const
    {
        static const Slot kNone;
        const auto it = m_slots.find(cursor);
        return it == m_slots.end() ? kNone : it->second;
    }

    void load(const Cursor &cursor)
    {
        Slot &s = slot(cursor);
        s.run = ++m_lastRun;
        s.value = AsyncValue<Page>::loading(s.value);
        if (s.settled.isCompleted())
            s.settled = Completer<void>();
        fireAndForget(fetch(cursor, s.run));
    }

    QCoro::Task<void> fetch(Cursor cursor, std::uint64_t run)
    {
        QPointer<NuvoPagedListBase> self(this);
        auto loader = m_options.loader;
        AsyncValue<Page> result;
        try {
            result = AsyncValue<Page>::data(co_await loader(cursor));
        } catch (...) {
            result = AsyncValue<Page>::error(std::current_exception());
        }
        if (!self)
            co_return;
        const auto it = m_slots.find(cursor);
        // Released (the list went back to its first page) or superseded by a newer load.
        if (it == m_slots.end() || it->second.run != run)
            co_return;
        Slot &s = it->second;
        const bool hadValue = s.value.hasValue();
        s.value = result.copyWithPrevious(s.value);
        if (hadValue && result.hasValue())
            forgetItemWidgets();
        Completer<void> settled = s.settled;
        if (!cursor && !m_refreshing && s.value.hasValue() && m_cursors.size() > 1)
            resetToFirstPage();
        recompute();
        settled.complete();
    }

    void resetToFirstPage()
    {
        m_cursors = { Cursor() };
        for (auto it = m_slots.begin(); it != m_slots.end();) {
            if (it->first)
                it = m_slots.erase(it);
            else
                ++it;
        }
    }

    QCoro::Task<void> runRefresh()
    {
        QPointer<NuvoPagedListBase> self(this);
        m_refreshing = true;
        m_refreshFailed = false;
        recompute();
        bool failed = false;
        try {
            if (!slot(Cursor()).value.isLoading())
                load(Cursor());
            co_await slot(Cursor()).settled.future();
            if (!self)
                co_return;
            if (slot(Cursor()).value.hasError())
                std::rethrow_exception(slot(Cursor()).value.error());
            resetToFirstPage();
            recompute();
            if (m_options.onRefresh) {
                auto onRefresh = m_options.onRefresh;
                co_await onRefresh();
            }
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        if (failed)
            m_refreshFailed = true;
        m_refreshing = false;
        recompute();
    }

    void recompute()
    {
        const AsyncValue<Page> &first = slot(m_cursors.front()).value;
        const AsyncValue<Page> &last = slot(m_cursors.back()).value;
        QList<T> merged;
        QSet<QString> seen;
        for (const Cursor &cursor : std::as_const(m_cursors)) {
            const auto &page = slot(cursor).value.maybeValue();
            if (!page)
                continue;
            for (const T &item : m_options.itemsOf(*page)) {
                const QString key = m_options.keyOf(item);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                merged.append(item);
            }
        }
        if (!m_refreshing && first.hasValue() && !first.hasError())
            m_lastItems = merged;
        m_shown = (m_refreshing || first.hasError()) ? m_lastItems : merged;

        bool hasMore = false;
        if (last.hasValue()) {
            const Cursor next = m_options.nextCursorOf(*last.maybeValue());
            hasMore = next && !next->isEmpty() && !m_cursors.contains(next);
        }
        NuvoPagedListRows rows;
        const bool failures = showsFailures();
        rows.refreshFailed = failures && (m_refreshFailed || (first.hasError() && !m_shown.isEmpty()));
        rows.refreshEnabled = !m_refreshing;
        if (first.isLoading() && m_shown.isEmpty())
            rows.body = NuvoPagedListRows::Body::Spinner;
        else if (first.hasError() && m_shown.isEmpty())
            rows.body = failures ? NuvoPagedListRows::Body::LoadFailed : NuvoPagedListRows::Body::None;
        else if (m_shown.isEmpty())
            rows.body = NuvoPagedListRows::Body::Empty;
        else
            rows.body = NuvoPagedListRows::Body::None;
        if (!m_refreshing && (!m_shown.isEmpty() || hasMore || m_cursors.size() > 1)) {
            if (last.isLoading())
                rows.end = NuvoPagedListRows::End::Spinner;
            else if (last.hasError() && m_cursors.size() > 1)
                rows.end = NuvoPagedListRows::End::LoadMoreFailed;
            else if (hasMore)
                rows.end = NuvoPagedListRows::End::LoadMore;
            else
                rows.end = NuvoPagedListRows::End::NoMore;
        }
        m_rows = rows;
        render();
    }

    NuvoPagedListOptions<T> m_options;
    QList<Cursor> m_cursors;
    std::map<Cursor, Slot> m_slots;
    std::uint64_t m_lastRun = 0;
    QList<T> m_lastItems;
    QList<T> m_shown;
    NuvoPagedListRows m_rows;
    bool m_refreshing = false;
    bool m_refreshFailed = false;
    bool m_appendScheduled = false;
    SingleFlight<void> m_refreshFlight;
};
