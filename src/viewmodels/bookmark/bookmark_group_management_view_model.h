#pragma once

#include "stores/bookmark/bookmark_group_order_draft.h"
#include "viewmodels/bookmark/bookmark_group_draft_view_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;

struct BookmarkOrderCard final {
    QString id;
    QString name;
    bool restricted = false;
    bool renameEnabled = false;
    bool deleteEnabled = false;
    bool upEnabled = false;
    bool downEnabled = false;
    bool dragEnabled = false;

    friend bool operator==(const BookmarkOrderCard &, const BookmarkOrderCard &) = default;
};

struct BookmarkGroupManagementView final {
    QString hint;
    bool loading = false;
    std::optional<QString> loadError;
    QList<BookmarkOrderCard> cards;
    bool editableNoteShown = false;
    bool editableEntryEnabled = false;
    // The feedback card's success action leaves the page: the pending command is this page's order.
    bool ownCommandPending = false;
    bool saveEnabled = false;

    friend bool operator==(const BookmarkGroupManagementView &, const BookmarkGroupManagementView &) = default;
};

// The logic of "管理分组": the order draft, kept beside the snapshot and reconciled with every new revision,
// the moves by button and by drag, and the save as one "reorder_groups" command. Rename and delete are commands
// of their own, saved at once; they share one busy flag so that one dialog opens at a time. The state is what the
// page draws; the save runs as the page's one action.
class BookmarkGroupManagementViewModel final : public BookmarkGroupDraftViewModel<BookmarkGroupManagementView> {
    Q_OBJECT

public:
    explicit BookmarkGroupManagementViewModel(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<BookmarkGroupOrderDraft> &draft() const { return m_draft; }
    [[nodiscard]] bool reorderAllowed() const;
    [[nodiscard]] bool dirty() const override { return m_draft && m_draft->dirty(); }
    // Rename and delete: false while one of them is open.
    [[nodiscard]] bool beginBusy();
    void finishBusy() { m_busy = false; }

    void moveBy(const QString &groupId, int delta);
    // A drop: the group ends at newIndex of the final order.
    void drop(int oldIndex, int newIndex);
    // Leaving for the editable-group page drops the draft; it is built again from the snapshot on return.
    void dropDraft();
    // True once the service confirmed the order (the page then leaves).
    [[nodiscard]] QCoro::Task<bool> save();

Q_SIGNALS:
    void changed();

private:
    void reconcileWith(const BookmarkGroupsSnapshot &snapshot) override;
    void resetDraft() override { m_draft.reset(); }
    [[nodiscard]] BookmarkGroupManagementView workOutView() const override;
    void notifyChanged() override { Q_EMIT changed(); }

    std::optional<BookmarkGroupOrderDraft> m_draft;
    bool m_busy = false;
};
