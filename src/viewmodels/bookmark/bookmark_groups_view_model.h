#pragma once

#include "viewmodels/bookmark/bookmark_screen_link.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class BookmarkGroupController;
class ProviderContainer;

// One custom group as the groups page lists it.
struct BookmarkGroupsRow final {
    QString id;
    QString title;
    QString subtitle;

    friend bool operator==(const BookmarkGroupsRow &, const BookmarkGroupsRow &) = default;
};

// Everything the groups page draws, worked out from the controller and the search text.
struct BookmarkGroupsView final {
    // The quota card, shown once a snapshot is held.
    bool quotaShown = false;
    bool quotaHighlighted = false;
    QString quotaHeading;
    QString quotaLine;
    std::optional<QString> quotaSelectionLine;
    QString ungroupedSubtitle;
    bool ungroupedEnabled = false;
    bool manageEnabled = false;
    bool clearShown = false;
    bool loading = false;
    std::optional<QString> loadError;
    bool retryEnabled = false;
    std::optional<QString> emptyText;
    bool emptyOffersClear = false;
    QList<BookmarkGroupsRow> rows;
    bool editableEntryShown = false;
    bool editableEntryEnabled = false;
    bool createEnabled = false;
    bool quotaHelpShown = false;
    QString quotaHelpMessage;

    friend bool operator==(const BookmarkGroupsView &, const BookmarkGroupsView &) = default;
};

// The logic of "我的收藏": the search over the custom groups, the quota texts and the create entry. Every group
// read and change belongs to the session's BookmarkGroupController; this holder keeps only the search text and
// the flag that keeps a second tap on "新建分组" from opening a second name editor. The state is what the page
// draws, worked out anew on every change.
class BookmarkGroupsViewModel final : public ScreenStateHolder<BookmarkGroupsView> {
    Q_OBJECT

public:
    explicit BookmarkGroupsViewModel(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] const BookmarkGroupsView &view() const { return state(); }
    [[nodiscard]] const std::shared_ptr<BookmarkGroupController> &controller() const { return m_link.controller(); }
    [[nodiscard]] const QString &query() const { return m_query; }

    void setQuery(const QString &text);
    // On start, on return to the foreground and from the retry buttons.
    void reload();
    // True when the name editor may open now; the flag stays set until finishCreate().
    [[nodiscard]] bool beginCreate();
    void finishCreate() { m_creating = false; }

Q_SIGNALS:
    void changed();
    // The account changed: the page empties its search field.
    void queryCleared();

protected:
    // Runs no action: every group change is the controller's, which reports its own failures.
    void showActionError(const QString &message) override;

private:
    // Works the view out again and tells the page.
    void refresh();
    [[nodiscard]] BookmarkGroupsView workOutView() const;

    BookmarkScreenLink m_link;
    QString m_query;
    bool m_creating = false;
};
