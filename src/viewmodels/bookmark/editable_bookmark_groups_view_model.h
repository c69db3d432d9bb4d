#pragma once

#include "viewmodels/bookmark/bookmark_group_draft_view_model.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;

struct EditableGroupCard final {
    QString id;
    QString name;
    bool checked = false;
    bool enabled = false;

    friend bool operator==(const EditableGroupCard &, const EditableGroupCard &) = default;
};

struct EditableBookmarkGroupsView final {
    // Every group is editable again (the membership came back): nothing to choose.
    bool resolved = false;
    QString title;
    QString heading;
    QString subheading;
    QString counter;
    bool loading = false;
    std::optional<QString> loadError;
    QList<EditableGroupCard> cards;
    QString note;
    bool ownCommandPending = false;
    QString buttonLabel;
    bool buttonEnabled = false;

    friend bool operator==(const EditableBookmarkGroupsView &, const EditableBookmarkGroupsView &) = default;
};

// The logic of "选择可编辑组": a user whose membership ended and who holds more than 3 groups chooses at most 3
// that stay editable, saved as one "set_editable_groups" command. The choice is a local draft, reconciled with
// every new revision: kept (less the groups that went) while it differs from the service's and a choice is still
// needed, else the service's own. The state is what the page draws; the save runs as the page's one action.
class EditableBookmarkGroupsViewModel final : public BookmarkGroupDraftViewModel<EditableBookmarkGroupsView> {
    Q_OBJECT

public:
    static constexpr int kLimit = 3;

    explicit EditableBookmarkGroupsViewModel(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] bool resolved() const;
    [[nodiscard]] bool dirty() const override { return m_selection && m_selection != m_baseline; }

    // False when checking it would make a fourth (the page tells the user).
    [[nodiscard]] bool toggle(const QString &groupId, bool checked);
    // True when the choice was confirmed and the page should leave (a resolved state stays shown).
    [[nodiscard]] QCoro::Task<bool> save();

Q_SIGNALS:
    void changed();

private:
    void reconcileWith(const BookmarkGroupsSnapshot &snapshot) override;
    void resetDraft() override;
    [[nodiscard]] EditableBookmarkGroupsView workOutView() const override;
    void notifyChanged() override { Q_EMIT changed(); }

    std::optional<QSet<QString>> m_selection;
    QSet<QString> m_baseline;
};
