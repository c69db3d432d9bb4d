#pragma once

#include "providers/state_holder.h"
#include "stores/paging/paged_page.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class PagedStore;

// What a paged collection shows now.
struct PagedCollectionState final {
    QList<PagedItem> items; // unique by key, in page order
    std::optional<QString> cursor;
    bool hasMore = false;
    bool loading = true; // the skeleton replaces the content
    bool refreshing = false; // a reload runs while the rows stay on screen
    bool silent = false; // that reload shows no progress line
    bool loadingMore = false;
    bool loadMoreFailed = false;
    std::exception_ptr error; // the failure of the last reload
    bool pendingRefresh = false;

    // Whether the thin progress line shows.
    [[nodiscard]] bool showsProgress() const { return refreshing && !silent; }
};

// The collection pages' side of a PagedStore (own posts, followed creators, chat groups): the store pages, holds
// back a refresh asked for while it loads, shows a cached first page before the network answers and lets a row
// remove its own item; this adapter tells the view whether a reload shows the skeleton or keeps the rows (with or
// without the progress line), turns scrolling into the next page and reports a failed one. A new collection per
// key: the owner makes a fresh one when the account or the list changes.
class PagedCollection final : public StateHolder<PagedCollectionState> {
    Q_OBJECT

public:
    struct Options {
        // No cursor asks for the first page.
        std::function<QCoro::Task<PagedPage>(std::optional<QString> cursor)> loadPage;
        // A cached first page, or none; its failure is ignored.
        std::function<QCoro::Task<std::optional<PagedPage>>()> readCache;
        // Called with every first page that came from the network; not awaited, its failure ignored.
        std::function<QCoro::Task<void>(PagedPage page)> onFirstPage;
        // Whether rows restored from the cache may refresh without the progress line (an offline cache that
        // serves the account); false leaves the line showing while the network page comes.
        std::function<bool()> cacheServesAccount;
        // Load-more failures keep the "加载更多失败，点击重试" row until it is tapped.
        bool showListStatus = false;
    };

    static constexpr int kLoadMoreDistance = 280;
    static inline const QString kLoadMoreFailedToast = QStringLiteral("加载更多失败，请稍后重试");

    explicit PagedCollection(Options options, QObject *parent = nullptr);
    ~PagedCollection() override;

    // The first load, from the cache when there is one.
    void start();
    // Completes when the load has ended. Ignored while loading or refreshing. The rows stay on screen only with
    // preserveContent, and background hides the progress line meanwhile.
    [[nodiscard]] QCoro::Task<void> reload(bool background = false, bool preserveContent = false);
    [[nodiscard]] QCoro::Task<void> loadMore();
    // The parent built the view with this refresh generation: a new value refreshes (after the running load).
    void setRefreshGeneration(qint64 generation, bool background);
    // The view scrolled: less than 280 px left below the viewport loads more.
    void scrolled(int remaining);
    // Drops every row of that key.
    void removeKey(const QString &key);

    // Grows at every reload.
    [[nodiscard]] quint64 generation() const { return m_generation; }
    [[nodiscard]] PagedStore &store() const { return *m_store; }

Q_SIGNALS:
    // A load-more failed: the view shows kLoadMoreFailedToast.
    void loadMoreFailedNotice();

private:
    void publish();

    PagedStore *m_store = nullptr;
    std::function<bool()> m_cacheServesAccount;
    bool m_showListStatus = false;
    quint64 m_generation = 0;
    std::optional<qint64> m_refreshGeneration;
    bool m_refreshBackground = false;
    // How the reload that runs shows: the skeleton, or the rows (silent: without the progress line).
    bool m_skeleton = true;
    bool m_silent = false;
    bool m_heldBack = false;
};
