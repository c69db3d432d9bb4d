#pragma once

#include "viewmodels/bookmark/bookmark_screen_link.h"
#include "viewmodels/common/screen_state_holder.h"

#include <memory>
#include <optional>

class BookmarkGroupController;
class ProviderContainer;
struct BookmarkGroupsSnapshot;

// The base of the bookmark screens that edit the group list in a local draft kept beside the snapshot (the
// order, the choice of editable groups). Every new revision of the session controller's snapshot goes into the
// draft once; a new account drops the draft and reads the new account's snapshot. Leaving such a page asks for
// a confirmation while the draft differs or a command is pending, one question at a time. Each screen keeps
// its own draft, its rule for a new revision and its view, and calls start() at the end of its constructor.
// Instantiated in the .cpp for each screen's view.
template<class View> class BookmarkGroupDraftViewModel : public ScreenStateHolder<View> {
public:
    [[nodiscard]] const View &view() const { return this->state(); }
    [[nodiscard]] const std::shared_ptr<BookmarkGroupController> &controller() const { return m_link.controller(); }
    // The draft differs from the service's.
    [[nodiscard]] virtual bool dirty() const = 0;
    [[nodiscard]] bool needsLeaveConfirmation() const;
    [[nodiscard]] bool canClose() const { return m_leaveAllowed || !needsLeaveConfirmation(); }
    void allowLeave() { m_leaveAllowed = true; }
    [[nodiscard]] bool beginLeave();
    void finishLeave() { m_leaving = false; }
    void reload();

protected:
    explicit BookmarkGroupDraftViewModel(ProviderContainer &container, QObject *parent);

    // Follows the link and shows the first state; the first read waits for the next turn.
    void start();
    // The next snapshot goes into the draft whatever its revision.
    void forgetRevision() { m_revision.reset(); }
    // Works the view out again and tells the page.
    void refresh();
    // The controller reports a failed save itself.
    void showActionError(const QString &message) override;

private:
    void reconcile();
    // Brings the draft (built here when there is none) to a snapshot of a revision it has not taken yet.
    virtual void reconcileWith(const BookmarkGroupsSnapshot &snapshot) = 0;
    virtual void resetDraft() = 0;
    [[nodiscard]] virtual View workOutView() const = 0;
    // Emits the screen's changed() (a template declares no signals).
    virtual void notifyChanged() = 0;

    BookmarkScreenLink m_link;
    std::optional<qint64> m_revision;
    bool m_leaveAllowed = false;
    bool m_leaving = false;
};
