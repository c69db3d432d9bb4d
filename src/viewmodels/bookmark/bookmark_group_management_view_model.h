#pragma once

#include "stores/bookmark/bookmark_group_order_draft.h"
#include "viewmodels/bookmark/bookmark_screen_link.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BookmarkGroupController;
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
};

// The logic of "管理分组": the order draft, kept beside the snapshot and reconciled with every new revision,
// the moves by button and by drag, and the save as one "reorder_groups" command. Rename and delete are commands
// of their own, saved at once; they share one busy flag so that one dialog opens at a time.
class BookmarkGroupManagementViewModel final : public QObject {
    Q_OBJECT

public:
    explicit BookmarkGroupManagementViewModel(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] BookmarkGroupManagementView view() const;
    [[nodiscard]] const std::shared_ptr<BookmarkGroupController> &controller() const { return m_link.controller(); }
    [[nodiscard]] const std::optional<BookmarkGroupOrderDraft> &draft() const { return m_draft; }
    [[nodiscard]] bool reorderAllowed() const;
    [[nodiscard]] bool dirty() const { return m_draft && m_draft->dirty(); }
    [[nodiscard]] bool needsLeaveConfirmation() const;
    [[nodiscard]] bool canClose() const { return m_leaveAllowed || !needsLeaveConfirmation(); }
    void allowLeave() { m_leaveAllowed = true; }
    [[nodiscard]] bool beginLeave();
    void finishLeave() { m_leaving = false; }
    // Rename and delete: false while one of them is open.
    [[nodiscard]] bool beginBusy();
    void finishBusy() { m_busy = false; }

    void moveBy(const QString &groupId, int delta);
    // A drop: the group ends at newIndex of the final order.
    void drop(int oldIndex, int newIndex);
    // Leaving for the editable-group page drops the draft; it is built again from the snapshot on return.
    void dropDraft();
    void reload();
    // True once the service confirmed the order (the page then leaves).
    [[nodiscard]] QCoro::Task<bool> save();

Q_SIGNALS:
    void changed();

private:
    void reconcile();

    BookmarkScreenLink m_link;
    std::optional<BookmarkGroupOrderDraft> m_draft;
    std::optional<qint64> m_revision;
    bool m_leaveAllowed = false;
    bool m_leaving = false;
    bool m_busy = false;
};
