#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PagedStore;
class ScreenAction;

// What the notification screens (the notification center and the official announcements) read from their paged
// store: the first page's standing, with the rule that a failed first page shows its failure (and nothing of
// the list) until a load of it succeeds, and the "加载更多" footer.
class NotificationListPaging final {
public:
    enum class FirstPage { Loading, Failed, Loaded };

    struct Footer {
        // The cursor the footer loads: the page loading or failed last, else the next one; none at the end.
        std::optional<QString> nextCursor;
        bool hasMore = false;
        bool loadingMore = false;
    };

    // Remembers how the first page's last load ended, for the next observe().
    [[nodiscard]] FirstPage observe(const PagedStore &store);
    [[nodiscard]] static Footer footerOf(const PagedStore &store);
    // The footer's press: the next page, or the failed one again; fails with that page's own failure.
    [[nodiscard]] static QCoro::Task<void> openNextPage(PagedStore &store, ScreenAction &action);

    // Maps a FirstPage onto a state's own enumeration of the same three values.
    template<class E> [[nodiscard]] static E as(FirstPage page)
    {
        switch (page) {
        case FirstPage::Loading:
            return E::Loading;
        case FirstPage::Failed:
            return E::Failed;
        case FirstPage::Loaded:
            break;
        }
        return E::Loaded;
    }

private:
    bool m_failed = false;
};
