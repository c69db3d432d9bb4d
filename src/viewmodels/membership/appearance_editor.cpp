/*
 * Edits the frame, badge and theme choices against a snapshot from the repository and writes the
 * differences guarded by its revision. Methods change m_facts, then publish it through
 * notifyChanged. load and refreshCurrent bring snapshots in, the select and toggle methods alter
 * the draft, and save or apply builds a command that submit sends and acceptOperation settles.
 * While a command is pending, edits and new writes are refused, and load and refreshCurrent turn
 * into reconcile. Snapshot reads and submits raise m_generation when they go ahead, so an
 * overtaken read drops its result.
 */
#include "viewmodels/membership/appearance_editor.h"

#include "api/client/api_exception.h"
#include "api/membership/appearance_repository.h"
#include "platform/logging/stack_trace.h"
#include "services/diagnostics/appearance_read_diagnostics.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

namespace {

constexpr QLatin1StringView kFrameField("frame_id");
constexpr QLatin1StringView kBadgeField("badge_visible");
constexpr QLatin1StringView kThemeField("theme_id");

constexpr QStringView kConflictText = u"其他设备已修改装扮，请查看当前状态后重新选择";

// The order here becomes the order of mask() and of a command's updateMask. avatarRestore leaves
// the theme out, so even a differing theme_id cannot enter its mask.
QStringList candidateFields(AppearanceEditorKind kind)
{
    switch (kind) {
    case AppearanceEditorKind::appearance:
    case AppearanceEditorKind::avatarRestore:
        return { kFrameField, kBadgeField };
    case AppearanceEditorKind::theme:
        return { kThemeField };
    case AppearanceEditorKind::restore:
        return { kFrameField, kBadgeField, kThemeField };
    }
    return {};
}

bool isRestoreKind(AppearanceEditorKind kind)
{
    return kind == AppearanceEditorKind::restore || kind == AppearanceEditorKind::avatarRestore;
}

std::optional<QString> idOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return std::nullopt;
}

// A read of the snapshot that never fails: the snapshot, or what the read failed with.
struct AppearanceSnapshotRead {
    // After a read exactly one of the two is set, so without a snapshot the failure can be
    // rethrown.
    std::optional<AppearanceSnapshot> snapshot;
    std::exception_ptr failure;
};

// Takes the shared_ptr by value so the coroutine frame keeps the repository alive during the read,
// even if the editor is destroyed. Returning the exception as data lets callers check that they
// still exist before they handle it.
QCoro::Task<AppearanceSnapshotRead> readAppearanceSnapshot(std::shared_ptr<AppearanceRepository> repository)
{
    AppearanceSnapshotRead outcome;
    try {
        auto reading = repository->load();
        outcome.snapshot = co_await std::move(reading);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

bool matchesWhole(const QString &text, const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

} // namespace

QString appearanceEditorKindName(AppearanceEditorKind kind)
{
    switch (kind) {
    case AppearanceEditorKind::appearance:
        return QStringLiteral("appearance");
    case AppearanceEditorKind::theme:
        return QStringLiteral("theme");
    case AppearanceEditorKind::restore:
        return QStringLiteral("restore");
    case AppearanceEditorKind::avatarRestore:
        return QStringLiteral("avatarRestore");
    }
    return {};
}

AppearanceEditor::AppearanceEditor(std::shared_ptr<AppearanceRepository> repository, AppearanceEditorKind kind, Hooks hooks)
    : m_repository(std::move(repository))
    , m_kind(kind)
    , m_hooks(std::move(hooks))
{
    // apply and save call this hook unconditionally, so it needs a default; an empty isCurrent
    // counts as current and an empty onSaved is skipped.
    if (!m_hooks.newOperationId)
        m_hooks.newOperationId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

AppearanceEditor::~AppearanceEditor() = default;

bool AppearanceEditor::current() const
{
    return !m_disposed && (!m_hooks.isCurrent || m_hooks.isCurrent());
}

// Callers finish phase, message and data before notifying, so screens do not draw a half-made mix.
// A disposed editor or an ended session publishes nothing.
void AppearanceEditor::notifyChanged()
{
    if (current())
        setState(m_facts);
}

// Restore kinds compare the draft with the effective values and count just the selected fields;
// the others compare with the saved preferences. With frame_id and theme_id selected in a restore
// and only the theme differing, the result is theme_id alone. Without a snapshot or draft it is
// empty.
QStringList AppearanceEditor::mask(const AppearanceEditorState &state) const
{
    QStringList fields;
    if (!state.snapshot || !state.draft)
        return fields;
    const bool restoring = isRestoreKind(m_kind);
    const AppearanceValues &saved = restoring ? state.snapshot->effective : state.snapshot->preferences;
    for (const QString &field : candidateFields(m_kind)) {
        if (restoring && !state.restoreSelection.contains(field))
            continue;
        if (state.draft->field(field) != saved.field(field))
            fields.append(field);
    }
    return fields;
}

// A null frame, the default theme and a hidden badge need no membership, while member_frame_02 or
// a visible badge does. An unknown field falls through to true, the stricter answer.
bool AppearanceEditor::requiresMembership(const QString &field, const Json &value)
{
    if (field == kFrameField)
        return !value.is_null();
    if (field == kThemeField)
        return !(value.is_string() && value.get<std::string>() == "default");
    if (field == kBadgeField)
        return value.is_boolean() && value.get<bool>();
    return true;
}

bool AppearanceEditor::allowed(const AppearanceEditorState &state, const QString &field, const Json &value) const
{
    if (!state.snapshot)
        return false;
    if (requiresMembership(field, value) && !state.snapshot->memberActive)
        return false;
    if (field == kBadgeField)
        return true;
    return state.snapshot->usable(idOf(value));
}

// Unlike readyToSave, this accepts an empty mask, so an unchanged draft can be applied again. A
// true result also guarantees the snapshot and draft that apply() dereferences.
bool AppearanceEditor::canApply(const AppearanceEditorState &state) const
{
    return current() && !state.busy && !state.pending && state.phase != AppearancePhase::loading
        && state.phase != AppearancePhase::conflict && state.confirmed && state.snapshot && state.draft;
}

bool AppearanceEditor::canApplyAppearance(const AppearanceEditorState &state) const
{
    return m_kind == AppearanceEditorKind::appearance && canApply(state);
}

bool AppearanceEditor::canApplyTheme(const AppearanceEditorState &state) const
{
    return m_kind == AppearanceEditorKind::theme && canApply(state);
}

// Leaves out the session check, so save() asks current() itself. A non-empty mask implies a draft,
// which is why canSave may dereference it.
bool AppearanceEditor::readyToSave(const AppearanceEditorState &state) const
{
    return !state.busy && !state.pending && state.phase != AppearancePhase::loading
        && state.phase != AppearancePhase::conflict && state.confirmed && state.snapshot && !mask(state).isEmpty();
}

bool AppearanceEditor::canSave(const AppearanceEditorState &state) const
{
    if (!readyToSave(state))
        return false;
    for (const QString &field : mask(state)) {
        if (!allowed(state, field, state.draft->field(field)))
            return false;
    }
    return true;
}

QString AppearanceEditor::commandKind() const
{
    switch (m_kind) {
    case AppearanceEditorKind::appearance:
        return QStringLiteral("save_appearance");
    case AppearanceEditorKind::theme:
        return QStringLiteral("save_theme");
    case AppearanceEditorKind::restore:
    case AppearanceEditorKind::avatarRestore:
        break;
    }
    return QStringLiteral("restore_appearance");
}

// Overwrites the draft and clears the restore selection, so unsaved edits are lost. Restore kinds
// start from restorePreferences when the snapshot has them, otherwise from preferences. Phase and
// message are left to the caller.
void AppearanceEditor::adopt(const AppearanceSnapshot &snapshot)
{
    m_facts.snapshot = snapshot;
    m_facts.confirmed = true;
    m_facts.draft
        = isRestoreKind(m_kind) && snapshot.restorePreferences ? *snapshot.restorePreferences : snapshot.preferences;
    m_facts.restoreSelection.clear();
}

// Leaves pending and the draft in place: the pending command blocks edits and new writes, so no
// second write is started beside one that may have been applied.
void AppearanceEditor::unknown(bool retryAllowed)
{
    m_facts.retryAllowed = retryAllowed;
    m_facts.phase = AppearancePhase::unknown;
    m_facts.message = QStringLiteral("保存结果待确认，你的选择已保留，请核对结果后再操作");
}

void AppearanceEditor::recordReadFailure(const std::exception_ptr &error, bool refresh) const
{
    AppearanceReadDiagnostics::record(appearanceEditorKindName(m_kind), error, currentStackTrace(),
        refresh ? AppearanceReadStage::refresh : AppearanceReadStage::load);
}

// Replaces the draft on success, whatever was edited. On failure the old snapshot and draft stay,
// but confirmed goes false, which blocks applying and saving.
QCoro::Task<void> AppearanceEditor::load()
{
    if (m_facts.pending) {
        co_await reconcile();
        co_return;
    }
    QPointer<AppearanceEditor> self(this);
    // A read started at 5 that returns when the counter is 6 is dropped, so older data cannot
    // overwrite newer.
    const quint64 generation = ++m_generation;
    // Remembered before the phase becomes loading, so a failed reload of the theme kind returns to
    // the conflict instead of an ordinary error.
    const bool themeInConflict = m_kind == AppearanceEditorKind::theme && m_facts.phase == AppearancePhase::conflict;
    m_facts.phase = AppearancePhase::loading;
    m_facts.message.reset();
    notifyChanged();

    AppearanceSnapshotRead outcome = co_await readAppearanceSnapshot(m_repository);
    const std::optional<AppearanceSnapshot> &read = outcome.snapshot;
    const std::exception_ptr &failure = outcome.failure;
    if (!self || !current() || m_generation != generation)
        co_return;
    if (read) {
        adopt(*read);
        m_facts.phase = AppearancePhase::ready;
    } else {
        recordReadFailure(failure, false);
        m_facts.confirmed = false;
        m_facts.phase = themeInConflict ? AppearancePhase::conflict : AppearancePhase::error;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            m_facts.message = error.message();
        } catch (...) {
            m_facts.message = QStringLiteral("暂时无法读取装扮，请重试");
        }
    }
    notifyChanged();
}

// Re-reads without a loading phase and keeps a dirty draft. A clean draft follows the new
// snapshot; a dirty one meets a changed revision as a conflict.
QCoro::Task<void> AppearanceEditor::refreshCurrent()
{
    if (m_facts.pending) {
        co_await reconcile();
        co_return;
    }
    if (!m_facts.snapshot) {
        co_await load();
        co_return;
    }
    QPointer<AppearanceEditor> self(this);
    const quint64 generation = ++m_generation;
    const bool wasConfirmed = m_facts.confirmed;

    AppearanceSnapshotRead outcome = co_await readAppearanceSnapshot(m_repository);
    const std::optional<AppearanceSnapshot> &read = outcome.snapshot;
    const std::exception_ptr &failure = outcome.failure;
    if (!self || !current() || m_generation != generation)
        co_return;
    if (!read) {
        recordReadFailure(failure, true);
        m_facts.confirmed = false;
        // Conflict is kept because an error would be lifted by the next refresh that finds the
        // same revision, and the conflict would vanish unanswered.
        if (m_facts.phase != AppearancePhase::conflict)
            m_facts.phase = AppearancePhase::error;
        m_facts.message = QStringLiteral("暂时无法确认最新状态，草稿已保留，请重试读取后再保存");
        notifyChanged();
        co_return;
    }
    // Worked out before the snapshot is replaced. With the saved badge true, the draft true and
    // the new value false, a later test would take an untouched draft for an edited one.
    const bool wasDirty = dirty();
    const bool changed = read->revision != m_facts.snapshot->revision;
    m_facts.snapshot = *read;
    m_facts.confirmed = true;
    if (!wasDirty) {
        adopt(*read);
        m_facts.phase = AppearancePhase::ready;
        m_facts.message.reset();
    } else if (changed) {
        // The draft is now measured against the newest values. Further edits do not lift this
        // phase; a successful load or discardDraft does.
        m_facts.phase = AppearancePhase::conflict;
        m_facts.message = kConflictText.toString();
    } else if (m_facts.phase == AppearancePhase::error
        || (m_facts.phase == AppearancePhase::success && !wasConfirmed)) {
        m_facts.phase = AppearancePhase::ready;
        m_facts.message.reset();
    }
    notifyChanged();
}

QCoro::Task<AppearanceApplyResult> AppearanceEditor::applyAppearance()
{
    if (!canApplyAppearance())
        co_return AppearanceApplyResult::handled;
    const AppearanceApplyResult result = co_await apply();
    co_return result;
}

QCoro::Task<AppearanceApplyResult> AppearanceEditor::applyTheme()
{
    if (!canApplyTheme())
        co_return AppearanceApplyResult::handled;
    const AppearanceApplyResult result = co_await apply();
    co_return result;
}

// Refreshes first, checks membership and resources against the fresh snapshot, then submits. Both
// callers have checked canApply and the kind, so snapshot and draft exist, nothing is pending and
// the kind is appearance or theme.
QCoro::Task<AppearanceApplyResult> AppearanceEditor::apply()
{
    QPointer<AppearanceEditor> self(this);
    const bool theme = m_kind == AppearanceEditorKind::theme;
    const qint64 startRevision = m_facts.snapshot->revision;
    m_facts.busy = true;
    notifyChanged();
    const quint64 before = m_generation;
    try {
        co_await refreshCurrent();
        if (!self)
            co_return AppearanceApplyResult::handled;
        // refreshCurrent raises the counter once, so 4 must have become 5. At 6, another read or a
        // discard came in between and the apply is given up, as the draft may have changed.
        if (!current() || m_generation != before + 1) {
            m_facts.busy = false;
            notifyChanged();
            co_return AppearanceApplyResult::handled;
        }
        // Cleared before canApply(), which refuses while busy; once submit starts, pending does
        // the blocking.
        m_facts.busy = false;
        if (!canApply()) {
            notifyChanged();
            co_return AppearanceApplyResult::handled;
        }
        // refreshCurrent lets a clean draft follow a newer snapshot without a conflict, so the
        // revision is compared here too: started at 7 and now at 8 stops the apply.
        if (m_facts.snapshot->revision != startRevision) {
            m_facts.phase = AppearancePhase::conflict;
            m_facts.message = kConflictText.toString();
            notifyChanged();
            co_return AppearanceApplyResult::handled;
        }
        // An unchanged appearance draft sends both fields, since its mask would name none; the
        // theme field is sent whether or not it differs.
        QStringList fields;
        if (theme)
            fields = { kThemeField };
        else
            fields = dirty() ? mask() : QStringList { kFrameField, kBadgeField };
        // Runs before the resource check because allowed() also refuses a missing membership and
        // would end in the unavailable message instead of membershipRequired.
        for (const QString &field : fields) {
            if (requiresMembership(field, m_facts.draft->field(field)) && !m_facts.snapshot->memberActive) {
                notifyChanged();
                co_return AppearanceApplyResult::membershipRequired;
            }
        }
        for (const QString &field : fields) {
            if (!allowed(field, m_facts.draft->field(field))) {
                m_facts.phase = AppearancePhase::error;
                m_facts.message = theme ? QStringLiteral("该主题暂未开放应用，可以预览或选择默认主题。")
                                        : QStringLiteral("该头像框暂未开放使用，可以预览或选择不佩戴头像框。");
                notifyChanged();
                co_return AppearanceApplyResult::handled;
            }
        }
        // submit raises the counter once, so 6 here must be 7 afterwards for the result to be
        // succeeded; at another count something else has begun.
        const quint64 beforeSubmit = m_generation;
        AppearanceCommand command;
        command.operationId = m_hooks.newOperationId();
        command.expectedRevision = m_facts.snapshot->revision;
        command.kind = theme ? QStringLiteral("save_theme") : QStringLiteral("save_appearance");
        command.updateMask = fields;
        command.values = *m_facts.draft;
        co_await submit(std::move(command));
        if (!self)
            co_return AppearanceApplyResult::handled;
        AppearanceApplyResult result = AppearanceApplyResult::handled;
        if (current() && m_lastRejection == QLatin1String("membership_required"))
            result = AppearanceApplyResult::membershipRequired;
        else if (current() && m_generation == beforeSubmit + 1 && m_facts.phase == AppearancePhase::success)
            result = AppearanceApplyResult::succeeded;
        m_facts.busy = false;
        notifyChanged();
        co_return result;
    } catch (...) {
        // Busy is released before the exception goes on, or edits would stay blocked; the editor
        // itself may be gone by now.
        if (self) {
            self->m_facts.busy = false;
            self->notifyChanged();
        }
        throw;
    }
}

// Sends just the differing fields, without the refresh that apply() does first; the expected
// revision guards against a state that has moved on.
QCoro::Task<void> AppearanceEditor::save()
{
    if (!canSave() || !current())
        co_return;
    AppearanceCommand command;
    command.operationId = m_hooks.newOperationId();
    command.expectedRevision = m_facts.snapshot->revision;
    command.kind = commandKind();
    command.updateMask = mask();
    command.values = *m_facts.draft;
    co_await submit(std::move(command));
}

// Sends a command and turns failures of the write into phase and message. replay marks a command
// sent before: a refusal of it does not settle the first sending, and its success is followed by a
// new read.
QCoro::Task<void> AppearanceEditor::submit(AppearanceCommand command, bool replay)
{
    QPointer<AppearanceEditor> self(this);
    ++m_generation;
    m_lastRejection.reset();
    m_facts.retryAllowed = false;
    // Stored before the write starts, so a lost reply leaves the exact command for reconcile and
    // retryPending.
    m_facts.pending = command;
    m_facts.phase = AppearancePhase::saving;
    m_facts.message.reset();
    notifyChanged();

    std::optional<AppearanceOperation> reply;
    std::optional<ApiException> refusal;
    bool otherFailure = false;
    try {
        auto writing = m_repository->submit(command);
        reply = co_await std::move(writing);
    } catch (const ApiException &error) {
        refusal = error;
    } catch (...) {
        otherFailure = true;
    }
    if (!self || !current())
        co_return;
    if (reply) {
        acceptOperation(*reply, command);
        if (replay && m_facts.phase == AppearancePhase::success) {
            // The success is drawn while the snapshot is read again.
            notifyChanged();
            co_await refreshSucceededOperation();
            if (!self)
                co_return;
        }
    } else if (refusal) {
        // A business or unauthorized answer to a first sending counts as a definite no, so pending
        // is cleared and edits open again. Other exception types leave the outcome open.
        const bool refused = refusal->type() == ApiExceptionType::business || refusal->type() == ApiExceptionType::unauthorized;
        if (replay || !refused) {
            // The write may have been applied.
            unknown();
        } else {
            m_facts.pending.reset();
            const bool conflict = refusal->statusCode() == 412 || refusal->code() == 40904;
            m_facts.phase = conflict ? AppearancePhase::conflict : AppearancePhase::error;
            m_facts.message = refusal->message();
        }
    } else if (otherFailure) {
        unknown();
    }
    notifyChanged();
}

// Settles the pending command for submit and reconcile alike. pending is cleared only by a success
// or rejection whose id and kind match; other answers keep it and end in unknown.
void AppearanceEditor::acceptOperation(const AppearanceOperation &operation, const AppearanceCommand &command)
{
    m_facts.retryAllowed = false;
    if (operation.operationId != command.operationId) {
        unknown();
        return;
    }
    // Tested before the kind comparison because a not_found record may lack a kind. This is the
    // one case that permits retryPending.
    if (operation.state == QLatin1String("not_found") && (!operation.kind || *operation.kind == command.kind)) {
        unknown(true);
        m_facts.message = QStringLiteral("尚未查到已提交记录，不代表原请求已取消。可以继续核对，或原样重试本次保存。");
        return;
    }
    if (operation.kind != command.kind) {
        unknown();
        return;
    }
    // A result below the revision the write was based on is not accepted as its outcome: with 7
    // expected, 7 or 9 passes while 6 falls through to unknown.
    if (operation.state == QLatin1String("succeeded") && operation.result
        && operation.result->revision >= command.expectedRevision) {
        adopt(*operation.result);
        m_facts.pending.reset();
        m_facts.phase = AppearancePhase::success;
        m_facts.message = QStringLiteral("装扮已保存");
        if (m_hooks.onSaved) {
            try {
                m_hooks.onSaved();
            } catch (...) {
                // What other screens re-read after a save never changes the save's outcome.
            }
        }
        return;
    }
    if (operation.state == QLatin1String("rejected")) {
        // apply() reads this after submit to tell membership_required from other rejections.
        m_lastRejection = operation.errorSymbol;
        m_facts.pending.reset();
        const QString symbol = operation.errorSymbol.value_or(QString());
        if (symbol == QLatin1String("version_conflict") || symbol == QLatin1String("revision_conflict")
            || symbol == QLatin1String("appearance_revision_conflict")) {
            m_facts.phase = AppearancePhase::conflict;
            m_facts.message = kConflictText.toString();
        } else {
            m_facts.phase = AppearancePhase::error;
            m_facts.message = QStringLiteral("本次装扮未应用，请查看当前状态并调整选择");
        }
        return;
    }
    unknown();
}

// Asks what became of the pending command without sending it again. The saving phase doubles as a
// lock: a second call, or one during submit, returns at once.
QCoro::Task<void> AppearanceEditor::reconcile()
{
    if (!m_facts.pending || m_facts.phase == AppearancePhase::saving || !current())
        co_return;
    QPointer<AppearanceEditor> self(this);
    m_facts.phase = AppearancePhase::saving;
    notifyChanged();
    // Copied because acceptOperation resets pending while it holds a reference to the command.
    const AppearanceCommand command = *m_facts.pending;

    std::optional<AppearanceOperation> reply;
    try {
        auto reading = m_repository->readOperation(command.operationId);
        reply = co_await std::move(reading);
    } catch (...) {
        reply.reset();
    }
    if (!self || !current())
        co_return;
    if (reply) {
        acceptOperation(*reply, command);
        if (m_facts.phase == AppearancePhase::success) {
            // The success is drawn while the snapshot is read again.
            notifyChanged();
            co_await refreshSucceededOperation();
            if (!self)
                co_return;
        }
    } else {
        unknown();
    }
    notifyChanged();
}

// Follows a success found by reconcile or a replay, whose result may be behind the present state.
// With base 9, a read at 8 is ignored and one at 10 adopted; the phase stays success.
QCoro::Task<void> AppearanceEditor::refreshSucceededOperation()
{
    QPointer<AppearanceEditor> self(this);
    const qint64 base = m_facts.snapshot ? m_facts.snapshot->revision : 0;
    std::optional<AppearanceSnapshot> read;
    try {
        auto reading = m_repository->load();
        read = co_await std::move(reading);
    } catch (...) {
        read.reset();
    }
    if (!self || !current())
        co_return;
    if (read) {
        if (read->revision >= base)
            adopt(*read);
        co_return;
    }
    // The save stands, so pending stays cleared; the unconfirmed state blocks further writes until
    // a read succeeds.
    m_facts.confirmed = false;
    m_facts.phase = AppearancePhase::conflict;
    m_facts.message = QStringLiteral("保存已确认成功，但当前装扮读取失败。请刷新当前状态后继续。");
}

// Resends the identical command, operation id included, so the retry remains the same write
// intent.
QCoro::Task<void> AppearanceEditor::retryPending()
{
    if (!m_facts.retryAllowed || !m_facts.pending || m_facts.phase != AppearancePhase::unknown || !current())
        co_return;
    AppearanceCommand command = *m_facts.pending;
    co_await submit(std::move(command), true);
}

void AppearanceEditor::discardDraft()
{
    if (m_facts.pending)
        return;
    // Makes an apply that waits on its refresh find an unexpected count and stop.
    if (m_facts.busy)
        ++m_generation;
    // adopt() sets confirmed although no read took place, so the earlier value is put back.
    const bool wasConfirmed = m_facts.confirmed;
    if (m_facts.snapshot)
        adopt(*m_facts.snapshot);
    m_facts.confirmed = wasConfirmed;
    if (m_facts.confirmed) {
        m_facts.message.reset();
        m_facts.phase = AppearancePhase::ready;
    }
    notifyChanged();
}

// With the flag set, suspended coroutines find current() false and publish nothing more.
void AppearanceEditor::dispose()
{
    m_disposed = true;
    disconnect(this, &StateHolderBase::stateChanged, nullptr, nullptr);
}

// A false result guarantees a draft, which the edit methods dereference next. A conflict does not
// block edits.
bool AppearanceEditor::editsBlocked() const
{
    return m_facts.busy || m_facts.pending || m_facts.phase == AppearancePhase::loading || !m_facts.draft;
}

// Clears an old error or success but leaves a conflict standing. The restore kind becomes ready
// even when unconfirmed, though readyToSave still refuses it.
void AppearanceEditor::edited()
{
    if (m_facts.phase != AppearancePhase::conflict && (m_facts.confirmed || m_kind == AppearanceEditorKind::restore)) {
        m_facts.phase = AppearancePhase::ready;
        m_facts.message.reset();
    }
    notifyChanged();
}

// nullopt takes the frame off; member_frame_06 passes and member_frame_07 is ignored without a
// message. Membership is not asked here, so a frame can be tried in the draft; apply and canSave
// check it.
void AppearanceEditor::selectFrame(const std::optional<QString> &id)
{
    if (editsBlocked() || (id && !matchesWhole(*id, "^member_frame_0[1-6]$")))
        return;
    m_facts.draft = m_facts.draft->withFrame(id);
    edited();
}

void AppearanceEditor::selectTheme(const QString &id)
{
    if (editsBlocked() || (id != QLatin1String("default") && !matchesWhole(id, "^member_theme_0[1-3]$")))
        return;
    m_facts.draft = m_facts.draft->withTheme(id);
    edited();
}

// Unlike frames and themes, showing the badge needs an active membership at once, and even hiding
// it needs a confirmed snapshot.
void AppearanceEditor::toggleBadge(bool visible)
{
    if (editsBlocked() || !m_facts.confirmed || (visible && !(m_facts.snapshot && m_facts.snapshot->memberActive)))
        return;
    m_facts.draft = m_facts.draft->withBadge(visible);
    edited();
}

// Changes which fields a restore takes over, not the draft. Selecting needs a value that may be
// written now, deselecting does not. A selected field equal to the effective value still stays out
// of the mask.
void AppearanceEditor::toggleRestore(const QString &field, bool selected)
{
    if (editsBlocked())
        return;
    if (field != kFrameField && field != kBadgeField && field != kThemeField)
        return;
    if (m_kind == AppearanceEditorKind::avatarRestore && field == kThemeField)
        return;
    if (selected && !allowed(field, m_facts.draft->field(field)))
        return;
    QSet<QString> next = m_facts.restoreSelection;
    if (selected)
        next.insert(field);
    else
        next.remove(field);
    m_facts.restoreSelection = std::move(next);
    edited();
}
