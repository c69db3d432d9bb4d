#pragma once

#include "api/bookmark/bookmark_relation.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BookmarkGroupController;
class ProviderContainer;

// How the move sheet was opened.
struct BookmarkMoveSheetArgs final {
    // The post and the group it is in now (none: no group).
    BookmarkRelation relation;
    // The post can no longer be shown: it may only leave its group.
    bool unavailable = false;
    // Group choice depends on the membership benefits switch (opened from the post page).
    bool capabilityGated = false;
    // The sheet follows a bookmark the user has just added.
    bool newBookmark = false;
};

// One choosable target; target none is the no-group row.
struct BookmarkMoveTargetRow final {
    std::optional<QString> target;
    QString label;
    bool enabled = false;
    bool chosen = false;

    friend bool operator==(const BookmarkMoveTargetRow &, const BookmarkMoveTargetRow &) = default;
};

// Everything the sheet draws, derived anew from the controller and the sheet's own choice on every change.
struct BookmarkMoveSheetView final {
    QString title;
    bool addedNote = false;
    bool disabledNote = false;
    bool loading = false;
    std::optional<QString> loadError;
    bool retryEnabled = false;
    // The no-group row first, then the listed groups in snapshot order.
    QList<BookmarkMoveTargetRow> rows;
    bool unavailableNote = false;
    QString mainLabel;
    bool mainEnabled = false;
    // The main button only closes the sheet.
    bool finishOnly = false;
    bool keepNote = false;

    friend bool operator==(const BookmarkMoveSheetView &, const BookmarkMoveSheetView &) = default;
};

// The logic of the bookmark move sheet: the chosen target, the search text and the two guard flags. The move itself
// is a command of the session's BookmarkGroupController; the sheet closes once the service confirmed it. Belongs
// to the session identity it was opened in and asks to close when that changes. The state is what the sheet draws.
class BookmarkMoveSheetViewModel final : public ScreenStateHolder<BookmarkMoveSheetView> {
    Q_OBJECT

public:
    // The container must outlive the view model.
    BookmarkMoveSheetViewModel(ProviderContainer &container, BookmarkMoveSheetArgs args, QObject *parent = nullptr);
    ~BookmarkMoveSheetViewModel() override;

    [[nodiscard]] const BookmarkMoveSheetArgs &args() const { return m_args; }
    [[nodiscard]] const BookmarkMoveSheetView &view() const { return state(); }
    [[nodiscard]] const std::optional<QString> &selectedGroupId() const { return m_selectedGroupId; }
    [[nodiscard]] const QString &query() const { return m_query; }
    [[nodiscard]] const std::shared_ptr<BookmarkGroupController> &controller() const { return m_controller; }

    [[nodiscard]] bool selectionEnabled() const;
    // The gate of the feedback panel's retry: the benefits switch when gated, else always open.
    [[nodiscard]] bool retryAllowed() const { return selectionEnabled(); }
    // Leaving first asks while a command is unsettled.
    [[nodiscard]] bool needsLeaveConfirmation() const;
    [[nodiscard]] bool canPop() const;
    [[nodiscard]] bool isCurrentSession() const;
    void allowPop() { m_allowPop = true; }

    // Chooses an enabled row's target.
    void choose(const std::optional<QString> &target);
    void setQuery(const QString &text);
    void retryLoad();
    // Returning to the foreground reloads the groups, unless gated and switched off.
    void resumed();
    // Sends the move; true when it was confirmed and the sheet should close.
    [[nodiscard]] QCoro::Task<bool> move();

Q_SIGNALS:
    // After every refresh of what the sheet draws.
    void changed();
    // The session identity changed: the sheet closes without asking.
    void closeRequested();

protected:
    // The controller reports a failed move itself.
    void showActionError(const QString &message) override;

private:
    void refresh();
    [[nodiscard]] BookmarkMoveSheetView workOutView() const;
    [[nodiscard]] bool newBookmarkFlow() const;

    ProviderContainer &m_container;
    const BookmarkMoveSheetArgs m_args;
    const SessionIdentity m_identity;
    std::shared_ptr<BookmarkGroupController> m_controller;
    std::optional<QString> m_selectedGroupId;
    QString m_query;
    bool m_allowPop = false;
    bool m_closeRequested = false;
};
