#pragma once

#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/membership/appearance_editor.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// A dialog the appearance page shows: its title and text.
struct AppearanceNotice final {
    QString title;
    QString text;

    friend bool operator==(const AppearanceNotice &, const AppearanceNotice &) = default;
};

// The question asked before leaving an appearance page with changes or an unsettled save.
struct AppearanceLeaveQuestion final {
    QString title;
    QString text;
    QString leaveLabel;
};

// The appearance page's own flags: leaving is confirmed, the leave dialog is open, an apply runs.
struct MembershipEditorView final {
    bool leaveConfirmed = false;
    bool leaveDialogOpen = false;
    bool applying = false;
};

// The avatar page ("头像装扮") or the theme page ("主页主题") over the editor of its kind, which outlives the screen:
// when to load or read a pending save back, what leaving asks, what an apply tells the user. The screen's own flags
// (leave confirmed, leave dialog open, applying) are its state, published on every change.
class MembershipEditorState final : public ScreenStateHolder<MembershipEditorView> {
    Q_OBJECT

public:
    MembershipEditorState(std::shared_ptr<AppearanceEditor> editor, ScreenAction::IdentityReader identity,
        std::function<std::optional<QString>()> avatarUrl);
    ~MembershipEditorState() override;

    [[nodiscard]] AppearanceEditor &editor() const { return *m_editor; }
    [[nodiscard]] const std::shared_ptr<AppearanceEditor> &sharedEditor() const { return m_editor; }
    [[nodiscard]] bool isTheme() const { return m_editor->kind() == AppearanceEditorKind::theme; }
    [[nodiscard]] bool leaveConfirmed() const { return m_leaveConfirmed; }
    [[nodiscard]] bool leaveDialogOpen() const { return m_leaveDialogOpen; }
    [[nodiscard]] bool applying() const { return m_applying; }
    // The signed-in user's avatar when the current user is the session's user.
    [[nodiscard]] std::optional<QString> avatarUrl() const { return m_avatarUrl ? m_avatarUrl() : std::nullopt; }

    // After the first frame: a fresh read unless a dirty draft or a pending save survived from an earlier visit; a
    // save whose outcome is unknown is read back.
    void start();
    // The application came back to the foreground.
    void resumed();
    // Pull to refresh: a read, unless busy, a save is pending, a read runs or the draft is dirty.
    QCoro::Task<void> pullToRefresh();
    // The route may pop without asking.
    [[nodiscard]] bool mayPop() const;

    // None: leave at once. Otherwise ask first (nothing while the question is already open).
    [[nodiscard]] std::optional<AppearanceLeaveQuestion> leaveQuestion() const;
    // The question opens; false when one is open already.
    bool beginLeaveQuestion();
    // The question closed: with yes the draft is discarded (a pending save and its draft stay) and leaving is
    // confirmed; the editor must still be the one asked about.
    void endLeaveQuestion(bool leave);
    void confirmLeave();

    // Applies the draft; the notice to show, if any (the page also checks that it is the current route).
    QCoro::Task<std::optional<AppearanceNotice>> apply();
    // After the restore sheet closed: the page's editor reads again when it is clean.
    void restoreClosed();

    // The success dialog's texts from the editor after the save, the draft and the preferences before it.
    [[nodiscard]] static AppearanceNotice successFeedback(const AppearanceEditor &editor, bool theme,
        const AppearanceValues &chosen, const std::optional<AppearanceValues> &previous);

protected:
    void showActionError(const QString &message) override;

private:
    void changed();

    std::shared_ptr<AppearanceEditor> m_editor;
    ScreenAction::IdentityReader m_identity;
    std::function<std::optional<QString>()> m_avatarUrl;
    bool m_leaveConfirmed = false;
    bool m_leaveDialogOpen = false;
    bool m_applying = false;
};
