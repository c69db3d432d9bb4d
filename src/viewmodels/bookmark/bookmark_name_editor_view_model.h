#pragma once

#include "viewmodels/bookmark/bookmark_screen_link.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BookmarkGroupController;
class ProviderContainer;

// The group whose name is being changed.
struct BookmarkNameTarget final {
    QString id;
    QString name;
};

struct BookmarkNameEditorView final {
    QString title;
    // Shown under the field only while it is not empty.
    std::optional<QString> error;
    QString counter;
    bool saveEnabled = false;
    QString saveLabel;

    friend bool operator==(const BookmarkNameEditorView &, const BookmarkNameEditorView &) = default;
};

// The logic of the name sheet in which a group is created (no target) or renamed: the name check on every
// keystroke, the counter of user-visible characters and when saving is allowed. The controller trims and checks
// the name again before it builds the command. Belongs to the session identity it was opened in and asks to
// close when that changes. The state is what the sheet draws; the save runs as the sheet's one action.
class BookmarkNameEditorViewModel final : public ScreenStateHolder<BookmarkNameEditorView> {
    Q_OBJECT

public:
    BookmarkNameEditorViewModel(ProviderContainer &container, std::optional<BookmarkNameTarget> target,
        QObject *parent = nullptr);

    [[nodiscard]] const BookmarkNameEditorView &view() const { return state(); }
    [[nodiscard]] const std::shared_ptr<BookmarkGroupController> &controller() const { return m_link.controller(); }
    [[nodiscard]] QString initialText() const { return m_target ? m_target->name : QString(); }
    [[nodiscard]] bool dirty() const { return m_text != initialText(); }
    [[nodiscard]] bool hasPendingCommand() const;
    // Leaving asks first with unsaved text or an unsettled command.
    [[nodiscard]] bool needsLeaveConfirmation() const { return dirty() || hasPendingCommand(); }
    // A close by the system passes at once.
    [[nodiscard]] bool canClose() const { return m_leaveAllowed || !needsLeaveConfirmation(); }
    void allowLeave() { m_leaveAllowed = true; }

    void setText(const QString &text);
    void resumed();
    // True once the service confirmed the new or renamed group (the sheet then closes).
    [[nodiscard]] QCoro::Task<bool> save();

Q_SIGNALS:
    void changed();
    void closeRequested();

protected:
    // The controller reports a failed save itself.
    void showActionError(const QString &message) override;

private:
    void refresh();
    [[nodiscard]] BookmarkNameEditorView workOutView() const;

    BookmarkScreenLink m_link;
    const SessionIdentity m_identity;
    const std::optional<BookmarkNameTarget> m_target;
    QString m_text;
    bool m_leaveAllowed = false;
};
