/*
 * Lets the user pick a quiet mode and, for the scheduled one, a start and an end kept as minutes
 * since midnight. Taps change m_mode, m_start or m_end, and render() redraws the tiles, the period
 * and the button texts from these fields. The time picker runs in a coroutine, and m_pickerOpen
 * holds off confirm(), cancel() and a second picker until it ends. confirm() stores the choice
 * before it finishes the sheet, and choose() copies it out when the finished signal arrives.
 */
#include "pages/mine/quiet_hours_sheet.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "components/common/nuvo_time_picker.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_style.h"
#include "components/mine/support_page_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace {

constexpr qint64 kMinutesPerHour = 60;

// A row with a radio mark, a title and a subtitle; a click selects its mode.
class QuietModeTile final : public QWidget {
public:
    QuietModeTile(const QString &title, const QString &subtitle, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        const MineStyle &style = MineStyle::standard();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(12);
        m_mark = new NuvoLabel;
        m_mark->setFixedSize(20, 20);
        row->addWidget(m_mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLabel = new NuvoLabel(title);
        titleLabel->setFont(style.settings.compactTitle.font);
        titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.ink)));
        auto *subtitleLabel = new NuvoLabel(subtitle);
        subtitleLabel->setFont(style.settings.compactSubtitle.font);
        subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
        subtitleLabel->setWordWrap(true);
        texts->addWidget(titleLabel);
        texts->addWidget(subtitleLabel);
        row->addLayout(texts, 1);
        setCursor(Qt::PointingHandCursor);
    }

    void setSelected(bool selected)
    {
        const MineStyle &style = MineStyle::standard();
        m_selected = selected;
        m_mark->setPixmap(NuvoIcons::icon(selected ? NuvoIconShape::CheckCircle : NuvoIconShape::RadioCircle,
            selected ? style.brand : style.faint, 20)
                              .pixmap(20, 20));
    }
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the tile, so a press can be called off by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QLabel *m_mark = nullptr;
    bool m_selected = false;
};

QString quietHoursTimeText(const QString &label, qint64 minute)
{
    return label + QLatin1Char(' ') + PushPreference::formatMinute(minute);
}

} // namespace

QuietHoursSheet::QuietHoursSheet(QWidget *anchor, const PushPreference &preference)
    : NuvoBottomSheet(anchor, NuvoMenuStyle::standard().surface, NuvoMenuStyle::standard().sheetBarrier,
        NuvoMenuStyle::standard().sheetCornerRadius, 0.9)
{
    setObjectName(QStringLiteral("notification-quiet-hours-sheet"));
    // With quiet hours off the sheet gets no tile for Disabled, so it starts on the all-day mode;
    // otherwise no tile would be marked.
    m_mode = preference.quietMode == PushQuietMode::Disabled ? PushQuietMode::AllDay : preference.quietMode;
    // Without stored minutes the period starts as 1380 to 480, which is 23:00 (23 * 60) to 08:00
    // (8 * 60) on the next day.
    m_start = preference.quietStartMinute.value_or(1380);
    m_end = preference.quietEndMinute.value_or(480);

    const SupportPageStyle &support = SupportPageStyle::standard();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(support.pageInset, support.pageInset, support.pageInset, support.pageInset + 4);
    layout->setSpacing(support.smallGap);
    auto *title = new NuvoLabel(QStringLiteral("免打扰时段"));
    title->setFont(support.panelTitle.font);
    layout->addWidget(title);
    layout->addWidget(buildModeTile(PushQuietMode::AllDay, QStringLiteral("全天"), QStringLiteral("全天不发送聊天离线提醒")));
    layout->addWidget(
        buildModeTile(PushQuietMode::Scheduled, QStringLiteral("自定义时段"), QStringLiteral("每天按固定时间重复")));

    // One widget holds the time buttons and the hint, so render() can show or hide them together.
    m_period = new QWidget;
    auto *period = new QVBoxLayout(m_period);
    period->setContentsMargins(0, 0, 0, 0);
    period->setSpacing(support.smallGap);
    auto *times = new QHBoxLayout;
    m_startButton = new QPushButton;
    m_startButton->setObjectName(QStringLiteral("notification-quiet-hours-start"));
    m_endButton = new QPushButton;
    m_endButton->setObjectName(QStringLiteral("notification-quiet-hours-end"));
    NuvoTheme::setButtonKind(m_startButton, NuvoButtonKind::Outlined);
    NuvoTheme::setButtonKind(m_endButton, NuvoButtonKind::Outlined);
    times->addWidget(m_startButton, 1);
    times->addWidget(new NuvoLabel(QStringLiteral("至")));
    times->addWidget(m_endButton, 1);
    period->addLayout(times);
    auto *hint = new NuvoLabel(QStringLiteral("结束时间早于开始时间时，表示跨天，例如 23:00–08:00。"));
    hint->setWordWrap(true);
    hint->setFont(support.note.font);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(support.muted)));
    period->addWidget(hint);
    layout->addWidget(m_period);

    if (preference.quietMode != PushQuietMode::Disabled)
        layout->addWidget(
            buildModeTile(PushQuietMode::Disabled, QStringLiteral("关闭免打扰"), QStringLiteral("恢复聊天离线提醒")));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(support.blockGap);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"));
    NuvoTheme::setButtonKind(cancelButton, NuvoButtonKind::Outlined);
    m_confirm = new QPushButton(QStringLiteral("确认"));
    m_confirm->setObjectName(QStringLiteral("notification-quiet-hours-confirm"));
    NuvoTheme::setButtonKind(m_confirm, NuvoButtonKind::Filled);
    buttons->addWidget(cancelButton, 1);
    buttons->addWidget(m_confirm, 1);
    layout->addSpacing(support.smallGap);
    layout->addLayout(buttons);
    setContent(content);

    connect(m_startButton, &QPushButton::clicked, this, [this] { fireAndForgetPick(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { fireAndForgetPick(false); });
    connect(cancelButton, &QPushButton::clicked, this, &QuietHoursSheet::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &QuietHoursSheet::confirm);
    // Comes last because render() writes to the tiles, the period and both time buttons, and then
    // lays out the content set above.
    render();
}

QuietHoursSheet::~QuietHoursSheet() = default;

// Records the tile with its mode in m_tiles, the list that render() and modeTile() walk. A tap
// does not mark the tile directly; it goes through selectMode(), so the other tiles lose their
// mark in the same pass.
QWidget *QuietHoursSheet::buildModeTile(PushQuietMode mode, const QString &title, const QString &subtitle)
{
    auto *tile = new QuietModeTile(title, subtitle, [this, mode] { selectMode(mode); });
    tile->setObjectName(QStringLiteral("notification-quiet-mode-") + pushQuietModeWireText(mode));
    m_tiles.append({ mode, tile });
    return tile;
}

// Gives null for a mode without a tile, such as Disabled when the sheet was opened with quiet
// hours off.
QWidget *QuietHoursSheet::modeTile(PushQuietMode mode) const
{
    for (const auto &[tileMode, tile] : m_tiles) {
        if (tileMode == mode)
            return tile;
    }
    return nullptr;
}

void QuietHoursSheet::render()
{
    // The cast holds because buildModeTile() alone appends to m_tiles and makes each entry a
    // QuietModeTile. The header stores plain QWidget pointers since that class is local to this
    // file.
    for (const auto &[tileMode, tile] : m_tiles)
        static_cast<QuietModeTile *>(tile)->setSelected(tileMode == m_mode);
    m_period->setVisible(m_mode == PushQuietMode::Scheduled);
    m_startButton->setText(quietHoursTimeText(QStringLiteral("开始"), m_start));
    m_endButton->setText(quietHoursTimeText(QStringLiteral("结束"), m_end));
    // Showing or hiding the period changes the height the content needs, so the layout runs after
    // it.
    layoutContent();
}

void QuietHoursSheet::selectMode(PushQuietMode mode)
{
    m_mode = mode;
    render();
}

// Stores the minute as given. pickTime() passes values from 0 to 1439, the latter being 23 * 60 +
// 59.
void QuietHoursSheet::setMinute(bool start, qint64 minute)
{
    (start ? m_start : m_end) = minute;
    render();
}

// Starts the coroutine from a click handler, which has no way to await it.
void QuietHoursSheet::fireAndForgetPick(bool start)
{
    fireAndForget(pickTime(start));
}

QCoro::Task<void> QuietHoursSheet::pickTime(bool start)
{
    if (m_pickerOpen)
        co_return;
    m_pickerOpen = true;
    const QPointer<QuietHoursSheet> self(this);
    const qint64 minute = start ? m_start : m_end;
    // Clears the flag on each way out from here, also when the coroutine is destroyed while
    // suspended, and does nothing if the sheet is gone. It is made after the early return above,
    // so an ignored second tap cannot clear the flag of the picker that is still open.
    struct ClearOnExit {
        QPointer<QuietHoursSheet> sheet;
        ~ClearOnExit()
        {
            if (sheet)
                sheet->m_pickerOpen = false;
        }
    } const clear { self };
    const QString title = start ? QStringLiteral("选择开始时间") : QStringLiteral("选择结束时间");
    // Splits the minute for the picker: 1380 becomes hour 23 and minute 0.
    const std::optional<QTime> picked
        = co_await showNuvoTimePicker(this, title, QTime(int(minute / kMinutesPerHour), int(minute % kMinutesPerHour)));
    // The sheet may be destroyed while the picker is open, hence the check of self. A picker
    // closed without a time leaves the old minute; 22:30 is stored as 22 * 60 + 30 = 1350.
    if (picked && self)
        self->setMinute(start, picked->hour() * kMinutesPerHour + picked->minute());
}

void QuietHoursSheet::confirm()
{
    if (m_pickerOpen)
        return;
    // Only the scheduled mode uses the times, so equal ones do not block the other modes. A start
    // later than the end is accepted, as in 1380 to 480, and means a period across midnight.
    if (m_mode == PushQuietMode::Scheduled && m_start == m_end) {
        NuvoToast::show(this, QStringLiteral("开始时间不能等于结束时间；全天请直接选择“全天”"));
        return;
    }
    QuietHoursSelection selection;
    selection.mode = m_mode;
    // The other modes leave the minutes of the selection unset here, even if the user picked times
    // before switching mode.
    if (m_mode == PushQuietMode::Scheduled) {
        selection.startMinute = m_start;
        selection.endMinute = m_end;
    }
    // Must be set before finish(1), since the handler in choose() reads m_choice when finished is
    // emitted.
    m_choice = selection;
    finish(1);
}

// Finishes without a value, which choose() passes on as no choice.
void QuietHoursSheet::cancel()
{
    if (!m_pickerOpen)
        finish(std::nullopt);
}

QCoro::Task<std::optional<QuietHoursSelection>> QuietHoursSheet::choose()
{
    const QPointer<QuietHoursSheet> self(this);
    std::optional<QuietHoursSelection> choice;
    // The sheet deletes itself once closed: take the choice in the same turn as the click.
    connect(this, &NuvoOverlay::finished, this, [this, &choice](std::optional<int> result) {
        if (result)
            choice = m_choice;
    });
    // The handler's reference to choice stays valid during the wait because the local lives in the
    // coroutine frame. After the await only locals are read, not members.
    const std::optional<int> result = co_await this->result();
    co_return result ? choice : std::nullopt;
}
