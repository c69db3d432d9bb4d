#pragma once

#include "api/membership/appearance_records.h"
#include "providers/state_holder.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppearanceRepository;

// Which screen an editor serves: the avatar page, the theme page, and the restore sheet opened from either.
enum class AppearanceEditorKind { appearance, theme, restore, avatarRestore };

enum class AppearancePhase { idle, loading, ready, saving, success, conflict, error, unknown };

// What an apply asks of its screen: nothing (the phase and message tell it), to say a membership is needed, or
// to show the success feedback.
enum class AppearanceApplyResult { handled, membershipRequired, succeeded };

// "appearance", "theme", "restore" or "avatarRestore".
[[nodiscard]] QString appearanceEditorKindName(AppearanceEditorKind kind);

// What an editor publishes after every change its screens draw: the last adopted snapshot, whether it is
// confirmed, the draft, the pending write, the phase with its message, the restore selection and whether it is busy.
struct AppearanceEditorState final {
    std::optional<AppearanceSnapshot> snapshot;
    bool confirmed = false;
    bool retryAllowed = false;
    std::optional<AppearanceValues> draft;
    std::optional<AppearanceCommand> pending;
    AppearancePhase phase = AppearancePhase::idle;
    std::optional<QString> message;
    QSet<QString> restoreSelection;
    bool busy = false;
};

// The own appearance being edited: the last adopted snapshot, a local draft the user changes without saving, the
// fields that differ (the mask), and a revision-guarded write settled by reading its operation back. A write whose
// outcome is uncertain is never sent again under a new identity; a read that brings a newer revision never throws
// a dirty draft away (the editor enters a conflict instead); every result that arrives after dispose() or for
// another session is dropped. Reads and writes never fail: their outcome is the phase and the message. The state
// is an AppearanceEditorState published on every change the screens must draw.
class AppearanceEditor final : public StateHolder<AppearanceEditorState> {
    Q_OBJECT

public:
    struct Hooks {
        // Not disposed is checked by the editor; this says the session (and network client) is still the one the
        // editor was made for.
        std::function<bool()> isCurrent;
        // A UUID v4 text per write intent.
        std::function<QString()> newOperationId;
        // After every confirmed save.
        std::function<void()> onSaved;
    };

    AppearanceEditor(std::shared_ptr<AppearanceRepository> repository, AppearanceEditorKind kind, Hooks hooks);
    ~AppearanceEditor() override;

    [[nodiscard]] AppearanceEditorKind kind() const { return m_kind; }
    [[nodiscard]] const std::optional<AppearanceSnapshot> &snapshot() const { return m_facts.snapshot; }
    [[nodiscard]] bool confirmed() const { return m_facts.confirmed; }
    [[nodiscard]] bool retryAllowed() const { return m_facts.retryAllowed; }
    [[nodiscard]] const std::optional<AppearanceValues> &draft() const { return m_facts.draft; }
    [[nodiscard]] const std::optional<AppearanceCommand> &pending() const { return m_facts.pending; }
    [[nodiscard]] AppearancePhase phase() const { return m_facts.phase; }
    [[nodiscard]] const std::optional<QString> &message() const { return m_facts.message; }
    [[nodiscard]] const QSet<QString> &restoreSelection() const { return m_facts.restoreSelection; }
    [[nodiscard]] bool busy() const { return m_facts.busy; }
    [[nodiscard]] bool disposed() const { return m_disposed; }

    // The wire names of the fields that differ, in the kind's order.
    [[nodiscard]] QStringList mask() const { return mask(m_facts); }
    [[nodiscard]] bool dirty() const { return dirty(m_facts); }
    [[nodiscard]] bool canApplyAppearance() const { return canApplyAppearance(m_facts); }
    [[nodiscard]] bool canApplyTheme() const { return canApplyTheme(m_facts); }
    [[nodiscard]] bool canSave() const { return canSave(m_facts); }
    // Whether the field may be written with that value now: membership and the snapshot's usable resources.
    [[nodiscard]] bool allowed(const QString &field, const Json &value) const { return allowed(m_facts, field, value); }
    // The same answers over a published state, with the session as it is now: what the screens draw.
    [[nodiscard]] QStringList mask(const AppearanceEditorState &state) const;
    [[nodiscard]] bool dirty(const AppearanceEditorState &state) const { return !mask(state).isEmpty(); }
    [[nodiscard]] bool canApplyAppearance(const AppearanceEditorState &state) const;
    [[nodiscard]] bool canApplyTheme(const AppearanceEditorState &state) const;
    [[nodiscard]] bool canSave(const AppearanceEditorState &state) const;
    [[nodiscard]] bool allowed(const AppearanceEditorState &state, const QString &field, const Json &value) const;
    [[nodiscard]] static bool requiresMembership(const QString &field, const Json &value);

    QCoro::Task<void> load();
    QCoro::Task<void> refreshCurrent();
    QCoro::Task<void> reconcile();
    QCoro::Task<void> retryPending();
    QCoro::Task<AppearanceApplyResult> applyAppearance();
    QCoro::Task<AppearanceApplyResult> applyTheme();
    QCoro::Task<void> save();
    void discardDraft();
    void dispose();

    // Edits; each is ignored while busy, while a write is pending, while loading, or without a draft.
    void selectFrame(const std::optional<QString> &id);
    void selectTheme(const QString &id);
    void toggleBadge(bool visible);
    void toggleRestore(const QString &field, bool selected);

private:
    [[nodiscard]] bool current() const;
    [[nodiscard]] bool canApply() const { return canApply(m_facts); }
    [[nodiscard]] bool canApply(const AppearanceEditorState &state) const;
    [[nodiscard]] bool readyToSave(const AppearanceEditorState &state) const;
    [[nodiscard]] bool editsBlocked() const;
    [[nodiscard]] QString commandKind() const;
    void notifyChanged();
    void edited();
    void adopt(const AppearanceSnapshot &snapshot);
    void unknown(bool retryAllowed = false);
    void acceptOperation(const AppearanceOperation &operation, const AppearanceCommand &command);
    void recordReadFailure(const std::exception_ptr &error, bool refresh) const;
    QCoro::Task<AppearanceApplyResult> apply();
    QCoro::Task<void> submit(AppearanceCommand command, bool replay = false);
    QCoro::Task<void> refreshSucceededOperation();

    std::shared_ptr<AppearanceRepository> m_repository;
    AppearanceEditorKind m_kind;
    Hooks m_hooks;
    // What the editor adopted, holds and sent; published as it stands on every change the screens draw.
    AppearanceEditorState m_facts;
    bool m_disposed = false;
    quint64 m_generation = 0;
    std::optional<QString> m_lastRejection;
};
