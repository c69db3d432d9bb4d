/*
 * Drives an appearance page over a shared editor, which holds the draft, the snapshot and the save
 * phase, while this holder adds only its own leave and apply flags. start(), resumed() and
 * pullToRefresh() decide when the editor reads. leaveQuestion(), beginLeaveQuestion() and
 * endLeaveQuestion() carry the exit dialog, and mayPop() reflects its outcome. apply() sends the
 * draft and turns the result into a notice, using successFeedback() for a save that succeeded.
 */
#include "viewmodels/membership/membership_editor_state.h"

#include "async/fire_and_forget.h"

#include <QPointer>

namespace {

QString badgeText(bool visible)
{
    return visible ? QStringLiteral("已显示会员标识") : QStringLiteral("已隐藏会员标识");
}

} // namespace

// The base is initialized first and gets a copy of the identity reader; only then is the parameter
// moved into the member that apply() uses.
MembershipEditorState::MembershipEditorState(std::shared_ptr<AppearanceEditor> editor,
    ScreenAction::IdentityReader identity, std::function<std::optional<QString>()> avatarUrl)
    : ScreenStateHolder<MembershipEditorView>(MembershipEditorView {}, identity)
    , m_editor(std::move(editor))
    , m_identity(std::move(identity))
    , m_avatarUrl(std::move(avatarUrl))
{
}

MembershipEditorState::~MembershipEditorState() = default;

// Publishes all three flags together, so each method that alters one must call this afterwards.
void MembershipEditorState::changed()
{
    setState(MembershipEditorView { m_leaveConfirmed, m_leaveDialogOpen, m_applying });
}

void MembershipEditorState::showActionError(const QString &)
{
    // The editor's message is the screen's only failure text.
}

// An unsaved draft in any phase other than idle or unknown matches neither branch and is left
// untouched.
void MembershipEditorState::start()
{
    AppearanceEditor &editor = *m_editor;
    if (editor.phase() == AppearancePhase::idle || (!editor.dirty() && !editor.pending()))
        fireAndForget(editor.load());
    else if (editor.phase() == AppearancePhase::unknown)
        fireAndForget(editor.reconcile());
}

void MembershipEditorState::resumed()
{
    fireAndForget(m_editor->refreshCurrent());
}

QCoro::Task<void> MembershipEditorState::pullToRefresh()
{
    const AppearanceEditor &editor = *m_editor;
    if (editor.busy() || editor.pending() || editor.phase() == AppearancePhase::loading || editor.dirty())
        co_return;
    // The local pointer keeps the editor alive through the await, even if this holder is destroyed
    // meanwhile.
    std::shared_ptr<AppearanceEditor> held = m_editor;
    co_await held->load();
}

bool MembershipEditorState::mayPop() const
{
    return m_leaveConfirmed || (!m_editor->dirty() && !m_editor->pending());
}

std::optional<AppearanceLeaveQuestion> MembershipEditorState::leaveQuestion() const
{
    if (!m_editor->dirty() && !m_editor->pending())
        return std::nullopt;
    // Tested before the plain draft case: when a save is pending and the draft is dirty too, the
    // question must speak of the unsettled save, not of discarding.
    if (m_editor->pending())
        return AppearanceLeaveQuestion { QStringLiteral("保存结果仍需确认"),
            QStringLiteral("离开不会取消已发送的操作。再次进入时会继续核对结果，请勿重复保存。"),
            QStringLiteral("离开并保留核验") };
    return AppearanceLeaveQuestion { QStringLiteral("放弃这次更改？"),
        QStringLiteral("你还没有保存。离开后仍使用原来的装扮，当前预览不会生效。"), QStringLiteral("放弃更改") };
}

bool MembershipEditorState::beginLeaveQuestion()
{
    if (m_leaveDialogOpen)
        return false;
    m_leaveDialogOpen = true;
    changed();
    return true;
}

// Answering no only clears the open flag, so the draft survives and the question can be asked
// again.
void MembershipEditorState::endLeaveQuestion(bool leave)
{
    m_leaveDialogOpen = false;
    if (leave) {
        m_editor->discardDraft();
        m_leaveConfirmed = true;
    }
    changed();
}

void MembershipEditorState::confirmLeave()
{
    m_leaveConfirmed = true;
    changed();
}

QCoro::Task<std::optional<AppearanceNotice>> MembershipEditorState::apply()
{
    // A second tap during a running apply, or an apply without a draft, ends with no notice.
    if (m_applying || !m_editor->draft())
        co_return std::nullopt;
    QPointer<MembershipEditorState> self(this);
    const std::shared_ptr<AppearanceEditor> editor = m_editor;
    // Draft and saved preferences are copied before the save, since the feedback must compare with
    // what was chosen then, whatever the editor holds afterwards.
    const AppearanceValues chosen = *editor->draft();
    const std::optional<AppearanceValues> previous
        = editor->snapshot() ? std::optional(editor->snapshot()->preferences) : std::nullopt;
    const SessionIdentity identity = m_identity ? m_identity() : SessionIdentity {};
    const bool theme = isTheme();
    m_applying = true;
    changed();
    AppearanceApplyResult result = AppearanceApplyResult::handled;
    try {
        if (theme) {
            auto applying = editor->applyTheme();
            result = co_await std::move(applying);
        } else {
            auto applying = editor->applyAppearance();
            result = co_await std::move(applying);
        }
    } catch (...) {
        // The flag must be reset on failure as well, or the guard at the top would refuse every
        // later apply.
        if (self) {
            self->m_applying = false;
            self->changed();
        }
        throw;
    }
    if (!self)
        co_return std::nullopt;
    m_applying = false;
    changed();
    // If the session identity changed during the save, the notice is dropped, so one user's result
    // is not shown to another.
    if (m_editor != editor || (m_identity && !(m_identity() == identity)))
        co_return std::nullopt;
    switch (result) {
    case AppearanceApplyResult::succeeded:
        co_return successFeedback(*editor, theme, chosen, previous);
    case AppearanceApplyResult::membershipRequired:
        co_return AppearanceNotice { QStringLiteral("会员提示"), QStringLiteral("暂时不是会员，请购买会员") };
    case AppearanceApplyResult::handled:
        break;
    }
    co_return std::nullopt;
}

void MembershipEditorState::restoreClosed()
{
    if (!m_editor->pending() && !m_editor->dirty())
        fireAndForget(m_editor->load());
}

AppearanceNotice MembershipEditorState::successFeedback(const AppearanceEditor &editor, bool theme,
    const AppearanceValues &chosen, const std::optional<AppearanceValues> &previous)
{
    // Without confirmation the effective values prove nothing about the save, so they are not
    // compared with the choice.
    if (!editor.confirmed()) {
        return { QStringLiteral("保存成功"),
            theme ? QStringLiteral("主页主题已保存，当前显示状态暂时无法确认，请刷新后查看。")
                  : QStringLiteral("装扮已保存，当前显示状态暂时无法确认，请刷新后查看。") };
    }
    const AppearanceValues effective = editor.snapshot() ? editor.snapshot()->effective : AppearanceValues {};
    if (theme) {
        if (effective.themeId == chosen.themeId) {
            return { QStringLiteral("主题应用成功"),
                chosen.themeId == QLatin1String("default") ? QStringLiteral("已恢复默认主页主题")
                                                           : QStringLiteral("主页主题已应用成功") };
        }
        return { QStringLiteral("保存成功"),
            QStringLiteral("主页主题偏好已保存，当前显示状态与选择不同，请刷新或核对会员状态。") };
    }
    // With no earlier preferences, frame and badge both count as changed.
    const bool frameChanged = !previous || chosen.frameId != previous->frameId;
    const bool badgeChanged = !previous || chosen.badgeVisible != previous->badgeVisible;
    const bool onlyBadge = badgeChanged && !frameChanged;
    const bool onlyFrame = frameChanged && !badgeChanged;
    // A mismatch in a part the user did not touch is ignored when only the other part changed. If
    // just the badge was switched off and is now off, the badge notice appears even though the
    // effective frame differs from the chosen one. When both or neither changed, both are
    // compared.
    const bool frameMismatch = !onlyBadge && effective.frameId != chosen.frameId;
    const bool badgeMismatch = !onlyFrame && effective.badgeVisible != chosen.badgeVisible;
    if (frameMismatch || badgeMismatch)
        return { QStringLiteral("保存成功"),
            QStringLiteral("装扮偏好已保存，当前显示状态与选择不同，请刷新或核对会员状态。") };
    if (onlyBadge)
        return { QStringLiteral("会员标识"), badgeText(chosen.badgeVisible) };
    if (badgeChanged && frameChanged)
        return { QStringLiteral("装扮成功"), QStringLiteral("装扮已经成功，") + badgeText(chosen.badgeVisible) };
    // Reached when the frame alone changed, or when nothing did, and the effective values agree.
    return { QStringLiteral("装扮成功"), QStringLiteral("装扮已经成功") };
}
