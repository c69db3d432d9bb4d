/*
 * Builds and runs one appearance editing screen in two variants, theme or avatar, chosen by the
 * state it owns. Every change the state or its shared editor publishes schedules a rebuild of the
 * scroll content, so build() reads the current snapshot, draft and phase and creates the widgets
 * anew. Input goes the other way: taps call the editor, whose next state is what gets drawn.
 * Applying, leaving and restoring run as coroutines that can outlive the page, so they watch it
 * through a QPointer before touching members again after a wait.
 */
#include "pages/membership/membership_editor_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/appearance_avatar_preview.h"
#include "components/membership/appearance_feedback.h"
#include "components/membership/appearance_resource_names.h"
#include "components/membership/appearance_tiles.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_view_style.h"
#include "components/membership/restore_appearance_sheet.h"
#include "components/mine/mine_setting_switch_row.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/lifecycle/app_foreground.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/appearance_editor.h"
#include "viewmodels/membership/membership_editor_state.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The label is returned without a parent, and the layout it is added to takes it over. The colour
// is set on the label's own palette, and a non-empty name makes the text findable through
// findChild.
NuvoLabel *editorText(const QString &text, const NuvoTextStyle &style, const QString &name = {})
{
    auto *label = new NuvoLabel(text);
    label->setWordWrap(true);
    label->setFont(style.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QWidget *iconView(NuvoIconShape shape, const QColor &color)
{
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::icon(shape, color, 22).pixmap(22, 22));
    icon->setFixedSize(22, 22);
    return icon;
}

} // namespace

// The state must be in place before the body is set up, since the title, the object name and the
// first build() all read it. The navigation is held through a QPointer, so each use checks for
// null, while the two functions may be empty and are tested before they are called.
MembershipEditorPage::MembershipEditorPage(
    std::unique_ptr<MembershipEditorState> state, PageNavigation *navigation, std::function<void(QWidget *from)> pushPreview,
    std::function<std::shared_ptr<AppearanceEditor>()> restoreEditor, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_navigation(navigation)
    , m_pushPreview(std::move(pushPreview))
    , m_restoreEditor(std::move(restoreEditor))
{
    const bool theme = m_state->isTheme();
    setObjectName(theme ? QStringLiteral("membership-themes-page") : QStringLiteral("membership-appearance-page"));
    // The page needs to accept focus itself for Escape to reach keyPressEvent; showEvent then
    // takes the focus on each show.
    setFocusPolicy(Qt::StrongFocus);
    NuvoScreenFrameOptions options;
    options.title = theme ? QStringLiteral("主页主题") : QStringLiteral("头像装扮");
    options.background = MembershipViewStyle::standard().pageBackground;
    options.columnMaxWidth = 720;
    m_frame = NuvoScreenFrame::on(this, options);
    m_frame->setBackAction([this] { leave(); });
    // The desktop's pull to refresh.
    m_frame->setRefreshAction([this] { fireAndForget(m_state->pullToRefresh()); });
    m_scroll = new NuvoRebuiltScrollArea([this] { return build(); });
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_frame->setBody(m_scroll);
    m_scroll->rebuild();
    NuvoScreenFrame::showBackgroundThrough(m_scroll);
    // Two holders feed one drawing: the editor publishes snapshot, draft and phase, the page state
    // its own flags such as applying. Both only schedule a rebuild, so a change raised from inside
    // a click handler does not have to replace the clicked widget on the spot.
    connect(m_state->sharedEditor().get(), &StateHolderBase::stateChanged, this, [this] { m_scroll->scheduleRebuild(); });
    connect(m_state.get(), &StateHolderBase::stateChanged, this, [this] { m_scroll->scheduleRebuild(); });
    connect(&AppForeground::instance(), &AppForeground::resumed, this, [this] { m_state->resumed(); });
}

// Defined here because the header only forward-declares MembershipEditorState, and the unique_ptr
// needs the complete type to delete it.
MembershipEditorPage::~MembershipEditorPage() = default;

// The widget returned is the product of the latest build, so callers should fetch it again after a
// change instead of keeping the pointer.
QWidget *MembershipEditorPage::content() const
{
    return m_scroll->widget();
}

QPushButton *MembershipEditorPage::applyButton() const
{
    // Looked up by object name on each call, because build() creates a new button every time. The
    // name must match the one set there.
    return content() ? content()->findChild<QPushButton *>(QStringLiteral("membership-editor-apply")) : nullptr;
}

void MembershipEditorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus();
    // Later shows take the focus again but do not start the state a second time. The first start
    // is queued with a zero timer, so it runs from the event loop after this show event has been
    // handled.
    if (m_started)
        return;
    m_started = true;
    QPointer<MembershipEditorPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_state->start();
    });
}

void MembershipEditorPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        // Returning without the base handler keeps the event accepted, so a parent does not act on
        // the same Escape as well.
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returns a fresh tree without a parent for the scroll area to show. Nothing in it may hold state
// that has to survive, as the next published change replaces it; lasting values belong in the
// editor or the page state.
QWidget *MembershipEditorPage::build()
{
    // Drawn from what the holders published: the editor's state and the page's own flags.
    const AppearanceEditor &editor = m_state->editor();
    const AppearanceEditorState &shown = editor.state();
    const MembershipEditorView &view = m_state->state();
    const bool theme = m_state->isTheme();
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const NuvoTheme nuvo = NuvoTheme::light();
    const NuvoTextStyle &small = nuvo.text(NuvoTextRole::BodySmall);
    const std::optional<AppearanceSnapshot> &snapshot = shown.snapshot;
    const std::optional<AppearanceValues> &draft = shown.draft;
    const bool dirty = editor.dirty(shown);
    // Shared by the grid and the rows that change or preview the draft. Whether the snapshot is
    // confirmed is not part of it, so a draft can still be changed while the current state is
    // unconfirmed.
    const bool gridEnabled = !shown.busy && !shown.pending && shown.phase != AppearancePhase::loading && draft;
    // The tap handlers stored in the widgets hold the editor weakly and lock it per tap. They
    // neither extend its life nor call into one that is gone.
    const std::weak_ptr<AppearanceEditor> weak = m_state->sharedEditor();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    std::function<void()> retry;
    // Only the theme page offers a retry, and only while the state is unconfirmed without being in
    // conflict. Otherwise an empty function is passed.
    if (theme && !shown.confirmed && shown.phase != AppearancePhase::conflict) {
        retry = [weak] {
            if (const auto held = weak.lock())
                fireAndForget(held->refreshCurrent());
        };
    }
    column->addWidget(new AppearanceFeedback(m_state->sharedEditor(), retry));

    if (!theme) {
        auto *preview = new AppearanceAvatarPreview;
        if (draft)
            preview->setAppearance(*draft, snapshot, m_state->avatarUrl());
        else
            preview->hide();
        MineSettingSwitchRowOptions badge;
        badge.title = QStringLiteral("显示会员标识");
        badge.value = draft && draft->badgeVisible;
        if (!shown.confirmed)
            badge.subtitle = QStringLiteral("当前状态尚未确认");
        else if (!snapshot || !snapshot->memberActive)
            badge.subtitle = QStringLiteral("有效会员可开启");
        // An inactive member can still switch off a badge that is on in the draft, but cannot
        // switch one on. With memberActive false, badgeVisible true gives an enabled switch and
        // badgeVisible false a disabled one.
        const bool badgeEnabled = draft && !shown.busy && !shown.pending && shown.phase != AppearancePhase::loading
            && shown.confirmed && ((snapshot && snapshot->memberActive) || draft->badgeVisible);
        if (badgeEnabled) {
            badge.onChanged = [weak](bool visible) {
                if (const auto held = weak.lock())
                    held->toggleBadge(visible);
            };
        }
        badge.key = QStringLiteral("membership-badge-switch");
        auto *card = new AvatarAppearancePreviewCard(preview, new MineSettingSwitchRow(badge));
        card->setTitle(dirty ? QStringLiteral("预览 · 未保存") : QStringLiteral("装扮预览"));
        column->addWidget(card);
    } else {
        auto *texts = new QWidget;
        auto *stack = new QVBoxLayout(texts);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        stack->addWidget(editorText(QStringLiteral("把主页调成喜欢的样子"), nuvo.text(NuvoTextRole::TitleLarge)));
        // The current theme is named only when a confirmed snapshot backs it; otherwise the line
        // says that saving is not possible yet.
        if (!snapshot || !shown.confirmed)
            stack->addWidget(editorText(QStringLiteral("当前装扮尚未确认，不能保存"), style.rowSubtitle));
        else
            stack->addWidget(editorText(QStringLiteral("当前：") + membershipResourceName(snapshot->effective.themeId),
                style.rowSubtitle, QStringLiteral("membership-theme-current")));
        if (draft)
            stack->addWidget(editorText(QStringLiteral("预览：") + membershipResourceName(draft->themeId)
                    + (dirty ? QStringLiteral(" · 尚未应用") : QString()),
                style.rowSubtitle, QStringLiteral("membership-theme-draft")));
        // The saved preference and the theme in effect can differ. If the preference is some theme
        // A while the effective one is the default, the line above names the default and this one
        // names A as saved but not in effect.
        if (shown.confirmed && snapshot && snapshot->preferences.themeId != snapshot->effective.themeId)
            stack->addWidget(editorText(QStringLiteral("已保存偏好：") + membershipResourceName(snapshot->preferences.themeId)
                    + QStringLiteral("，当前未生效；可恢复默认或在权益和素材可用后主动恢复。"),
                small));
        column->addWidget(new MembershipCard(texts, false));
    }
    column->addSpacing(theme ? 4 : 0);

    auto *grid = new AppearanceResourceGrid([weak, theme](const std::optional<QString> &id) {
        const auto held = weak.lock();
        if (!held)
            return;
        // An absent id means different things per page: the default theme here, no frame at all on
        // the avatar page.
        if (theme)
            held->selectTheme(id.value_or(QStringLiteral("default")));
        else
            held->selectFrame(id);
    });
    AppearanceResourceGrid::State gridState;
    gridState.themeMode = theme;
    // Left empty until the snapshot is confirmed, so an unconfirmed theme is not marked as the
    // current one.
    gridState.currentId = shown.confirmed && snapshot ? std::optional(snapshot->effective.themeId) : std::nullopt;
    gridState.snapshot = snapshot;
    // The theme id is wrapped in an optional to match frameId, which already is one. On the avatar
    // page an empty value therefore covers both no draft and a draft without a frame.
    gridState.selectedId = draft ? (theme ? std::optional(draft->themeId) : draft->frameId) : std::nullopt;
    gridState.enabled = bool(gridEnabled);
    grid->setState(std::move(gridState));
    column->addWidget(grid);

    if (!theme) {
        // A missing draft counts as no frame too, so the row then shows as selected, though
        // gridEnabled leaves it without a tap handler.
        const bool noFrame = !draft || !draft->frameId;
        MembershipNavigationRowOptions row;
        row.title = QStringLiteral("无头像框");
        row.subtitle = noFrame ? QStringLiteral("已选中 · 仅移除头像框，保留会员标识设置") : QStringLiteral("仅移除头像框，保留会员标识设置");
        row.settingsStyle = true;
        if (noFrame)
            row.icon = iconView(NuvoIconShape::CheckCircle, QColor(0x1E, 0x5E, 0x44));
        if (gridEnabled) {
            row.onTap = [weak] {
                if (const auto held = weak.lock())
                    held->selectFrame(std::nullopt);
            };
        }
        column->addWidget(new MembershipNavigationRow(std::move(row)));
    } else {
        MembershipNavigationRowOptions reset;
        reset.title = QStringLiteral("恢复默认主题");
        reset.subtitle = QStringLiteral("选择后点击应用；保留原封面、头像框和会员标识");
        reset.icon = iconView(NuvoIconShape::Refresh, style.accent);
        if (gridEnabled) {
            reset.onTap = [weak] {
                // This only changes the draft. The default theme takes effect once the apply
                // button is used, as the subtitle tells the user.
                if (const auto held = weak.lock())
                    held->selectTheme(QStringLiteral("default"));
            };
        }
        column->addWidget(new MembershipNavigationRow(std::move(reset)));
        MembershipNavigationRowOptions preview;
        preview.title = QStringLiteral("查看实际主页预览");
        preview.subtitle = QStringLiteral("普通资料页 / 创作者主页；预览实际主题效果");
        preview.settingsStyle = true;
        if (gridEnabled && m_pushPreview) {
            // Captures the page instead of the weak editor because the preview is pushed from this
            // page. The row sits inside the page, so it cannot outlive it.
            preview.onTap = [this] {
                if (m_pushPreview)
                    m_pushPreview(this);
            };
        }
        auto *previewRow = new MembershipNavigationRow(std::move(preview));
        previewRow->setObjectName(QStringLiteral("membership-theme-preview-row"));
        column->addWidget(previewRow);
        column->addWidget(editorText(QStringLiteral("两类主页共用主题选择；保留各自结构、原封面和内容权限。到期回默认，重新有效后主动恢复。"), small));
        // With a snapshot, its usable() decides whether the theme is reported as closed. Without
        // one nothing can be checked, so every draft theme except the default gets the same text.
        if (draft && snapshot && !snapshot->usable(draft->themeId))
            column->addWidget(editorText(QStringLiteral("该主题暂未开放应用，可以预览或选择默认主题。"), small,
                QStringLiteral("membership-theme-closed")));
        else if (draft && !snapshot && draft->themeId != QLatin1String("default"))
            column->addWidget(editorText(QStringLiteral("该主题暂未开放应用，可以预览或选择默认主题。"), small));
    }

    if (snapshot && snapshot->restorePreferences && snapshot->memberActive) {
        MembershipNavigationRowOptions restore;
        restore.title = QStringLiteral("恢复上次装扮");
        if (theme)
            restore.subtitle = QStringLiteral("逐项选择，一次确认；不会自动恢复");
        restore.settingsStyle = true;
        // The row stays visible but gets no handler while the draft has unsaved changes, so
        // restoring cannot start on top of them.
        if (!shown.busy && !shown.pending && shown.phase != AppearancePhase::loading && !dirty)
            restore.onTap = [this] { openRestore(); };
        auto *row = new MembershipNavigationRow(std::move(restore));
        row->setObjectName(QStringLiteral("membership-restore-row"));
        column->addWidget(row);
    }

    // The checking label comes first in the choice below, so it replaces the page's own label on
    // either page.
    const bool checking = shown.busy || shown.phase == AppearancePhase::saving;
    auto *apply = new QPushButton(checking ? QStringLiteral("正在核对…")
            : theme                        ? QStringLiteral("应用到我的主页")
                                           : QStringLiteral("保存装扮"));
    apply->setObjectName(QStringLiteral("membership-editor-apply"));
    NuvoTheme::setButtonKind(apply, NuvoButtonKind::Filled);
    // Two sources must agree: the page's applying flag must be clear, and the editor must allow
    // saving for this kind of page in the state drawn here.
    apply->setEnabled(!view.applying && (theme ? editor.canApplyTheme(shown) : editor.canApplyAppearance(shown)));
    connect(apply, &QPushButton::clicked, this, [this] { fireAndForget(runApply()); });
    column->addWidget(apply);
    column->addStretch(1);
    return body;
}

void MembershipEditorPage::leave()
{
    fireAndForget(runLeave());
}

QCoro::Task<void> MembershipEditorPage::runLeave()
{
    // Both ways go through the router, which asks this page (mayLeave) before it drops it.
    if (!m_navigation)
        co_return;
    // With a page below, the router is asked to pop and the answer comes from mayLeave(), so no
    // question is raised here. As the bottom page there is nothing to pop to, and the membership
    // center is opened instead.
    if (m_navigation->canPop()) {
        auto popping = m_navigation->askToPop();
        co_await std::move(popping);
    } else {
        membershipOpenCenter(m_navigation);
    }
}

// Answers the router: true lets the page go, false keeps it. Without anything to lose it answers
// at once; otherwise it waits for the dialog.
QCoro::Task<bool> MembershipEditorPage::mayLeave()
{
    QPointer<MembershipEditorPage> self(this);
    if (m_state->mayPop())
        co_return true;
    const std::optional<AppearanceLeaveQuestion> question = m_state->leaveQuestion();
    // Two cases end here. No question to ask gives true, and a question that beginLeaveQuestion()
    // refuses to open gives false, so the page stays.
    if (!question || !m_state->beginLeaveQuestion())
        co_return !question;
    const std::shared_ptr<AppearanceEditor> asked = m_state->sharedEditor();
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("membership-editor-leave-dialog"));
    dialog->setTitle(question->title);
    dialog->setMessage(question->text);
    dialog->setDestructive(true);
    // Leaving is a red outlined button, staying a text button below it: neither is the filled default.
    dialog->addAction(QStringLiteral("继续编辑"), NuvoAlertDialog::kCancelled, NuvoAlertDialog::ActionLook::Text);
    dialog->addAction(question->leaveLabel, NuvoAlertDialog::kConfirmed, NuvoAlertDialog::ActionLook::AccentOutlined);
    const std::optional<int> answer = co_await dialog->choose();
    // The page is gone, so m_state must not be touched, and there is nothing left to hold back.
    if (!self)
        co_return true;
    // Closing the dialog without a choice leaves the answer empty, which counts as staying. A
    // confirmation also counts only for the editor it was asked about: if the state holds another
    // one by now, the page stays.
    const bool leaving = answer == NuvoAlertDialog::kConfirmed && m_state->sharedEditor() == asked;
    // Called for both answers, since it closes the question opened by beginLeaveQuestion().
    m_state->endLeaveQuestion(leaving);
    co_return leaving;
}

QCoro::Task<void> MembershipEditorPage::runApply()
{
    QPointer<MembershipEditorPage> self(this);
    auto applying = m_state->apply();
    const std::optional<AppearanceNotice> notice = co_await std::move(applying);
    // No notice means the apply has nothing to tell the user, so the coroutine ends without a
    // dialog.
    if (!self || !notice)
        co_return;
    // The user may have moved on while the apply ran, and then the notice is dropped instead of
    // appearing over another screen. Without a navigation to ask, the page is taken as shown.
    if (m_navigation && !m_navigation->isCurrent(this))
        co_return;
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("membership-editor-notice"));
    dialog->setTitle(notice->title);
    dialog->setMessage(notice->text);
    dialog->addAction(QStringLiteral("我知道了"), NuvoAlertDialog::kConfirmed);
    (void)co_await dialog->choose();
}

void MembershipEditorPage::openRestore()
{
    fireAndForget(runRestore());
}

// Works on the editor that m_restoreEditor supplies, not on the page's own. The local shared_ptr
// lives in the coroutine and holds that editor until the sheet has finished.
QCoro::Task<void> MembershipEditorPage::runRestore()
{
    QPointer<MembershipEditorPage> self(this);
    if (!m_restoreEditor)
        co_return;
    const std::shared_ptr<AppearanceEditor> editor = m_restoreEditor();
    if (!editor)
        co_return;
    QPointer<RestoreAppearanceSheet> sheet = new RestoreAppearanceSheet(this, editor, !m_state->isTheme());
    (void)co_await sheet->result();
    // Runs whatever the sheet's result was, cancelling included, as the result itself is
    // discarded.
    if (self)
        m_state->restoreClosed();
}
