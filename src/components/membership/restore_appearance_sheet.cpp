/*
 * Shows a bottom sheet in which the user ticks the appearance fields to bring back and saves them
 * through a shared AppearanceEditor. The title, note and feedback are created once, while the rows
 * and buttons are rebuilt from the editor's state after each stateChanged. Ticks travel the other
 * way, through toggleRestore(), so the selection lives in the editor and survives a rebuild. The
 * first show starts a load; the sheet ends with 1 after a successful save and with 0 from the
 * close button.
 */
#include "components/membership/restore_appearance_sheet.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/membership/appearance_feedback.h"
#include "components/membership/appearance_resource_names.h"
#include "components/membership/membership_view_style.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/membership/appearance_editor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr qreal kRestoreSheetHeight = 0.85;

} // namespace

RestoreAppearanceSheet::RestoreAppearanceSheet(QWidget *anchor, std::shared_ptr<AppearanceEditor> editor, bool avatarOnly)
    : NuvoBottomSheet(anchor, Qt::white, QColor(0, 0, 0, 90), 16, kRestoreSheetHeight)
    , m_editor(std::move(editor))
    , m_avatarOnly(avatarOnly)
{
    setObjectName(QStringLiteral("restore-appearance-sheet"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 24, 16, 16);
    column->setSpacing(12);
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    auto *title = new NuvoLabel(QStringLiteral("恢复上次装扮"));
    title->setFont(theme.text(NuvoTextRole::TitleMedium).font);
    column->addWidget(title);
    auto *note = new NuvoLabel(QStringLiteral("会员重新有效不会自动恢复装扮。未选中的项目保持当前值。"));
    note->setWordWrap(true);
    note->setFont(style.rowSubtitle.font);
    column->addWidget(note);
    // Sits outside the scroll area, so rebuilding the rows neither replaces it nor scrolls it
    // away.
    column->addWidget(new AppearanceFeedback(m_editor));
    // build() itself uses m_scroll, so it may not run before this assignment is done. The first
    // build is the explicit rebuild() at the end of the constructor.
    m_scroll = new NuvoRebuiltScrollArea([this] { return build(); });
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    QPalette white = m_scroll->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_scroll->setPalette(white);
    m_scroll->viewport()->setPalette(white);
    column->addWidget(m_scroll);
    setContent(body);
    // A rebuild replaces the rows, including the check box whose tick may have led to this change,
    // so it is scheduled instead of run on the spot. The sheet as context ends the connection with
    // it, since the shared editor may live longer.
    connect(m_editor.get(), &StateHolderBase::stateChanged, this, [this] {
        m_scroll->scheduleRebuild();
        refitContent();
    });
    // Fills the sheet before it is first shown, from whatever state the editor holds at that time.
    m_scroll->rebuild();
}

// Creates a complete new set of rows and buttons on each call and hands it to the scroll area. No
// widget state is carried over, so anything that must last has to be in the editor's state.
QWidget *RestoreAppearanceSheet::build()
{
    // Drawn from the state the editor published.
    const AppearanceEditor &editor = *m_editor;
    const AppearanceEditorState &shown = editor.state();
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // These strings are more than labels: they select the draft's value, are looked up in
    // restoreSelection, go to toggleRestore() and end the check boxes' object names. From the
    // avatar page the list is just frame_id and badge_visible.
    QStringList fields = { QStringLiteral("frame_id") };
    if (!m_avatarOnly)
        fields << QStringLiteral("theme_id");
    fields << QStringLiteral("badge_visible");
    // Rows are locked until snapshot and draft are both there and confirmed, and during loading, a
    // running operation or a pending one.
    const bool editable = shown.snapshot && shown.draft && !shown.busy && !shown.pending
        && shown.phase != AppearancePhase::loading && shown.confirmed;
    for (const QString &field : fields) {
        QString title;
        if (field == QLatin1String("frame_id"))
            title = QStringLiteral("头像框：") + membershipResourceName(shown.draft ? shown.draft->frameId : std::nullopt);
        else if (field == QLatin1String("theme_id"))
            title = QStringLiteral("主页主题：")
                + membershipResourceName(shown.draft ? std::optional(shown.draft->themeId) : std::nullopt);
        else
            title = QStringLiteral("会员标识：")
                + (shown.draft && shown.draft->badgeVisible ? QStringLiteral("显示") : QStringLiteral("隐藏"));
        // The order matters: editable implies a draft, so the short circuit keeps an absent draft
        // from being dereferenced.
        const bool enabled = editable && editor.allowed(shown, field, shown.draft->field(field));
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *name = new NuvoLabel(title);
        name->setFont(style.rowTitle.font);
        texts->addWidget(name);
        std::optional<QString> subtitle;
        // The badge row carries this fixed note whether or not it can be ticked, so it never shows
        // the reason given to the other locked rows.
        if (field == QLatin1String("badge_visible"))
            subtitle = QStringLiteral("恢复原有偏好，不会把隐藏改为显示");
        else if (shown.snapshot && !enabled)
            subtitle = QStringLiteral("当前权益或素材暂不支持恢复，可返回重新选择");
        if (subtitle) {
            auto *sub = new NuvoLabel(*subtitle);
            sub->setWordWrap(true);
            sub->setFont(style.rowSubtitle.font);
            texts->addWidget(sub);
        }
        line->addLayout(texts, 1);
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("restore-field-") + field);
        box->setAccessibleName(title);
        // Set before toggled is connected, so restoring a tick during a rebuild does not report it
        // to the editor as a new choice.
        box->setChecked(shown.restoreSelection.contains(field));
        box->setEnabled(enabled);
        // The weak pointer keeps a check box from prolonging the editor's life; a tick after the
        // editor is gone does nothing.
        const std::weak_ptr<AppearanceEditor> weak = m_editor;
        connect(box, &QCheckBox::toggled, box, [weak, field](bool ticked) {
            if (const auto held = weak.lock())
                held->toggleRestore(field, ticked);
        });
        line->addWidget(box, 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
    auto *restore = new QPushButton(QStringLiteral("恢复选中的装扮"));
    restore->setObjectName(QStringLiteral("restore-appearance-confirm"));
    NuvoTheme::setButtonKind(restore, NuvoButtonKind::Filled);
    // The editor decides whether the present selection can be saved, so the button follows the
    // same state as the rows.
    restore->setEnabled(editor.canSave(shown));
    connect(restore, &QPushButton::clicked, this, [this] { fireAndForget(runSave()); });
    column->addWidget(restore);
    // While an operation is pending, closing is worded as leaving with the verification kept. Both
    // wordings end the sheet with 0.
    auto *close = new QPushButton(shown.pending ? QStringLiteral("离开并保留核验") : QStringLiteral("暂不恢复"));
    close->setObjectName(QStringLiteral("restore-appearance-close"));
    NuvoTheme::setButtonKind(close, NuvoButtonKind::Text);
    connect(close, &QPushButton::clicked, this, [this] { finish(0); });
    column->addWidget(close);
    // The sheet grows with its rows (up to its own limit) instead of scrolling a short box.
    rows->setPalette(m_scroll->palette());
    m_scroll->setMinimumHeight(rows->sizeHint().height());
    QPointer<RestoreAppearanceSheet> self(this);
    // The new rows become the scroll area's widget only after build() returns, so the sheet is
    // fitted in the next turn of the event loop, when the new minimum height can count.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->refitContent();
    });
    return rows;
}

// The sheet may be closed and deleted while the save is running. The local shared pointer keeps
// the editor alive across the await, and members may be touched afterwards only through self.
QCoro::Task<void> RestoreAppearanceSheet::runSave()
{
    QPointer<RestoreAppearanceSheet> self(this);
    const std::shared_ptr<AppearanceEditor> editor = m_editor;
    co_await editor->save();
    // Any other phase leaves the sheet open, so the user can read the feedback and try again or
    // leave.
    if (self && editor->state().phase == AppearancePhase::success)
        self->finish(1);
}

void RestoreAppearanceSheet::showEvent(QShowEvent *event)
{
    NuvoBottomSheet::showEvent(event);
    // A widget can receive several show events, for instance when hidden and shown again. Only the
    // first one loads, so a selection in progress is not reset.
    if (m_started)
        return;
    m_started = true;
    // Every opening starts from a fresh snapshot and an empty selection.
    QPointer<RestoreAppearanceSheet> self(this);
    // Runs once the show event has been dealt with, so state changes from the load do not arrive
    // in the middle of showing.
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->m_editor->load());
    });
}

// Searches the current rows on each call because a rebuild replaces the boxes, so callers should
// not keep the pointer. The result is null for a field without a row, such as theme_id on a sheet
// opened for the avatar only.
QCheckBox *RestoreAppearanceSheet::fieldBox(const QString &field) const
{
    return m_scroll->widget() ? m_scroll->widget()->findChild<QCheckBox *>(QStringLiteral("restore-field-") + field) : nullptr;
}

QPushButton *RestoreAppearanceSheet::restoreButton() const
{
    return m_scroll->widget() ? m_scroll->widget()->findChild<QPushButton *>(QStringLiteral("restore-appearance-confirm")) : nullptr;
}

QPushButton *RestoreAppearanceSheet::closeButton() const
{
    return m_scroll->widget() ? m_scroll->widget()->findChild<QPushButton *>(QStringLiteral("restore-appearance-close")) : nullptr;
}
