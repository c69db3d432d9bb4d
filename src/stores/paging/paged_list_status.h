#pragma once

#include <QString>

// What the status rows of a cursor-paged list show, worked out from its pages on every change.
struct PagedListStatus final {
    enum class Body {
        None, // items are shown (or a failed first page while failures are hidden)
        Spinner, // the first page loads and nothing is shown yet
        LoadFailed, // "加载失败，点击重试"
        Empty, // the empty label
    };
    enum class End {
        None, // no end row (refreshing, or nothing at all to end)
        Spinner, // the last opened page loads
        LoadMoreFailed, // "加载更多失败，点击重试"
        LoadMore, // "加载更多"
        NoMore, // "没有更多了"
    };

    static inline const QString kRefreshFailedText = QStringLiteral("刷新失败，点击重试");
    static inline const QString kLoadFailedText = QStringLiteral("加载失败，点击重试");
    static inline const QString kLoadMoreFailedText = QStringLiteral("加载更多失败，点击重试");
    static inline const QString kLoadMoreText = QStringLiteral("加载更多");
    static inline const QString kNoMoreText = QStringLiteral("没有更多了");

    bool refreshFailed = false; // "刷新失败，点击重试" above the items
    bool refreshEnabled = true; // that row is disabled while a refresh runs
    Body body = Body::Spinner;
    End end = End::None;

    // The same status for a list that hides its failure rows: a failed first page shows nothing.
    [[nodiscard]] PagedListStatus withFailuresHidden() const
    {
        PagedListStatus hidden = *this;
        hidden.refreshFailed = false;
        if (hidden.body == Body::LoadFailed)
            hidden.body = Body::None;
        return hidden;
    }

    friend bool operator==(const PagedListStatus &, const PagedListStatus &) = default;
};
