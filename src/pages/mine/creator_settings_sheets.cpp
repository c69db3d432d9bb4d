/*
 * Builds the bottom sheets in which creator settings are changed or shown, and turns each into a
 * coroutine that resumes when its sheet closes. The shared sheet class lays out title, scrolling
 * content and two buttons, and asks a callback whether confirming may close it. The choice sheet
 * keeps its selection in shared state outside the widgets, while the auto-reply sheet reads its
 * answer from its own fields after closing. In both, an empty result means that nothing was
 * confirmed. The pending-interests sheet only informs, so its result is dropped.
 */
#include "pages/mine/creator_settings_sheets.h"

#include "api/mine/creator_settings.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_label.h"
#include "components/mine/mine_setting_switch_row.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Compared with QString::size(), so it counts UTF-16 units: a character outside the basic plane,
// such as most emoji, uses two of the 200.
constexpr int kCreatorAutoReplyMaxLength = 200;
constexpr qreal kCreatorSheetHeightFraction = 0.85;
constexpr qreal kCreatorSheetContentFraction = 0.58;

// Leaves the object name unset when no key is given, so only labels that are to be found by name
// need one.
QLabel *sheetLabel(const QString &text, const NuvoTextStyle &style, const QColor &color, const QString &key = {})
{
    auto *made = new NuvoLabel(text);
    made->setFont(style.font);
    made->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color)));
    made->setWordWrap(true);
    if (!key.isEmpty())
        made->setObjectName(key);
    return made;
}

QWidget *sheetHandle()
{
    const MineStyle &mine = MineStyle::standard();
    auto *bar = new QWidget;
    bar->setFixedSize(mine.account.handle);
    // A radius of half the height rounds both ends of the bar fully.
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                           .arg(nuvoCssColor(mine.hairline))
                           .arg(mine.account.handle.height() / 2));
    return bar;
}

QString sheetButtonCss(bool filled)
{
    const MineStyle &mine = MineStyle::standard();
    // The two-argument arg() fills %1 and %2 in one pass, and the following calls fill the lowest
    // marker left, so the order of the calls has to follow the numbering. Only the filled form has
    // a disabled look.
    return filled ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }"
                                   "QPushButton:disabled { background: %4; }")
                        .arg(nuvoCssColor(mine.brand), nuvoCssColor(mine.surface))
                        .arg(mine.settings.compactMinHeight / 2)
                        .arg(nuvoCssColor(mine.hairline))
                  : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: %3px; }")
                        .arg(nuvoCssColor(mine.ink), nuvoCssColor(mine.hairline))
                        .arg(mine.settings.compactMinHeight / 2);
}

// The radio mark of a choice row: an accent ring with a dot when selected, a grey ring otherwise.
class CreatorChoiceRow final : public QWidget {
public:
    // Lays out only the texts; the radio mark is drawn in paintEvent(). The right margin is the
    // mark's size plus a gap, which keeps long wrapped labels from running under it.
    CreatorChoiceRow(const CreatorSettingsChoice &choice, bool divider, std::function<void(QString)> onSelected)
        : m_choice(choice)
        , m_divider(divider)
        , m_onSelected(std::move(onSelected))
    {
        const MineStyle &mine = MineStyle::standard();
        setMinimumHeight(mine.account.choiceMinHeight + (choice.note.isEmpty() ? 0 : mine.settings.subtitleGap * 4));
        setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(0, mine.settings.compactVerticalInset, mine.account.radioSize + mine.account.rowGap,
            mine.settings.compactVerticalInset);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(mine.settings.subtitleGap);
        texts->addWidget(sheetLabel(choice.label, mine.settings.compactTitle, mine.ink));
        if (!choice.note.isEmpty())
            texts->addWidget(sheetLabel(choice.note, mine.settings.compactSubtitle, mine.muted));
        line->addLayout(texts, 1);
    }

    void setSelected(bool selected)
    {
        // The row never changes its own selection on a tap. It reports its value, and the owner
        // calls this on all rows, which keeps a single mark among them.
        m_selected = selected;
        update();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override { m_onSelected(m_choice.value); }
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &mine = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int size = mine.account.radioSize;
        // Right-aligned with one pixel to spare and centred vertically. With a width of 300, a
        // height of 60 and a size of 20 the square starts at x 279 and y 20.
        const QRectF ring(width() - size - 1.0, (height() - size) / 2.0, size, size);
        painter.setPen(QPen(m_selected ? mine.brand : mine.hairline, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and straddles the outline, so pulling the ellipse in by 1 keeps the
        // stroke inside the square.
        painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mine.brand);
            // A quarter taken off each side leaves a dot of half the ring's size: 10 for a ring of
            // 20.
            painter.drawEllipse(ring.adjusted(size / 4.0, size / 4.0, -size / 4.0, -size / 4.0));
        }
        if (m_divider) {
            painter.setPen(QPen(mine.hairline, 1));
            painter.drawLine(0, height() - 1, width(), height() - 1);
        }
    }

private:
    CreatorSettingsChoice m_choice;
    bool m_divider;
    bool m_selected = false;
    std::function<void(QString)> m_onSelected;
};

} // namespace

// The content widget passes to the scroll area, which owns it from then on. Its size hint is read
// here, so content should be complete before the call; a subclass that fills it later has to set
// the scroll area's minimum height again, as CreatorAutoReplySheet does.
CreatorSettingsSheet::CreatorSettingsSheet(QWidget *anchor, const QString &title, QWidget *content, std::function<bool()> confirm)
    : NuvoBottomSheet(anchor, MineStyle::standard().surface, MineStyle::standard().sheetBarrier,
          MineStyle::standard().account.sheetTopRadius, kCreatorSheetHeightFraction)
{
    const MineStyle &mine = MineStyle::standard();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(mine.account.sheetPadding);
    column->setSpacing(0);
    column->addWidget(sheetHandle(), 0, Qt::AlignHCenter);
    column->addSpacing(mine.account.handleGap);
    auto *heading = sheetLabel(title, mine.account.sheetTitle, mine.ink);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(mine.account.titleGap);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("creator-settings-sheet-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // Without an anchor a height of 844 is assumed, which gives int(844 * 0.58) = 489 as the
    // limit.
    const int limit = int((anchor && anchor->window() ? anchor->window()->height() : 844) * kCreatorSheetContentFraction);
    scroll->setMaximumHeight(limit);
    // Content shorter than the limit sets the minimum itself, so 200 stays 200. Content of 900
    // makes minimum and maximum both 489, and the rest scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), limit));
    column->addWidget(scroll);
    column->addSpacing(mine.account.titleGap);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(mine.account.buttonGap);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("creator-settings-sheet-cancel"));
    m_confirm = new QPushButton(QStringLiteral("确定"));
    m_confirm->setObjectName(QStringLiteral("creator-settings-sheet-confirm"));
    for (QPushButton *button : { cancel, m_confirm }) {
        button->setMinimumHeight(mine.settings.compactMinHeight);
        button->setFont(mine.settings.compactTitle.font);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    cancel->setStyleSheet(sheetButtonCss(false));
    m_confirm->setStyleSheet(sheetButtonCss(true));
    column->addLayout(buttons);
    // A click can still arrive after the sheet has finished, for example while it is closing; the
    // check keeps finish() from running twice.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (!isFinished())
            finish(std::nullopt);
    });
    // The finished check comes first, so the callback and its side effects, such as showing an
    // error, do not run on a closed sheet. The 0 carries no meaning of its own: the callers here
    // only test whether a result exists.
    connect(m_confirm, &QPushButton::clicked, this, [this, confirm = std::move(confirm)] {
        if (!isFinished() && confirm())
            finish(0);
    });
    setContent(body);
}

// The parameters are taken by value because the coroutine suspends until the sheet closes;
// references to a caller's temporaries could dangle by then.
QCoro::Task<std::optional<QString>> showCreatorSettingsChoiceSheet(
    QWidget *anchor, QString title, QList<CreatorSettingsChoice> options, QString selected, QString keyPrefix)
{
    // Shared between the row callbacks and this coroutine, so the selection can still be read
    // after the await whatever has become of the rows.
    auto chosen = std::make_shared<QString>(selected);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The mark lambda copies the shared pointer and not the list, so it sees the rows appended
    // after it was created. The QPointers do not own the rows, so the callbacks that hold this
    // list form no ownership cycle with them.
    auto rows = std::make_shared<QList<QPair<QString, QPointer<QWidget>>>>();
    const auto mark = [rows, chosen] {
        for (const auto &[value, row] : *rows) {
            if (row)
                static_cast<CreatorChoiceRow *>(row.data())->setSelected(value == *chosen);
        }
    };
    for (qsizetype i = 0; i < options.size(); ++i) {
        const CreatorSettingsChoice &option = options.at(i);
        // Each row but the last gets a divider: three options have lines under the first two.
        auto *row = new CreatorChoiceRow(option, i + 1 < options.size(), [chosen, mark](const QString &value) {
            *chosen = value;
            mark();
        });
        row->setObjectName(keyPrefix + option.value);
        column->addWidget(row);
        rows->append({ option.value, row });
    }
    // Shows the initial selection before any tap. If it matches no option, no row is marked, and
    // confirming without a tap still returns that value.
    mark();
    auto *sheet = new CreatorSettingsSheet(anchor, title, content, [] { return true; });
    sheet->setObjectName(QStringLiteral("creator-settings-choice-sheet"));
    const std::optional<int> closed = co_await sheet->result();
    if (!closed)
        co_return std::nullopt;
    co_return *chosen;
}

// The base constructor runs before any member of this class exists, so it gets an empty widget
// that is filled below. The lambda may capture this because it is called only on a click, after
// construction.
CreatorAutoReplySheet::CreatorAutoReplySheet(QWidget *anchor, bool enabled, const QString &content)
    : CreatorSettingsSheet(anchor, QStringLiteral("自动回复设置"), new QWidget, [this] { return confirm(); })
    , m_enabled(enabled)
{
    setObjectName(QStringLiteral("creator-auto-reply-sheet"));
    const MineStyle &mine = MineStyle::standard();
    // Found through the object name given in the CreatorSettingsSheet constructor; the result is
    // used unchecked, so the name must stay the same in both places.
    auto *scroll = findChild<QScrollArea *>(QStringLiteral("creator-settings-sheet-scroll"));
    QWidget *body = scroll->widget();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(mine.account.buttonGap);
    column->addWidget(sheetLabel(QStringLiteral("开启后，同一用户每24小时最多回复一次，在线、离线均生效。消息带“【自动回复】”前缀，并同步到本人会话。"),
        mine.account.caption, mine.muted, QStringLiteral("creator-auto-reply-rules")));
    MineSettingSwitchRowOptions toggle;
    toggle.title = QStringLiteral("开启自动回复");
    toggle.value = enabled;
    toggle.key = QStringLiteral("creator-auto-reply-switch");
    toggle.onChanged = [this](bool on) { setEnabledState(on); };
    m_switch = new MineSettingSwitchRow(std::move(toggle));
    column->addWidget(m_switch);
    m_label = sheetLabel(QStringLiteral("回复内容"), mine.settings.compactTitle, mine.ink);
    column->addWidget(m_label);
    m_field = new QPlainTextEdit(content);
    m_field->setObjectName(QStringLiteral("creator-auto-reply-content"));
    m_field->setPlaceholderText(QStringLiteral("输入自动回复内容"));
    m_field->setFont(mine.account.body.font);
    const int lines = 4;
    // Four text lines plus the padding above and below: a line spacing of 20 and a padding of 12
    // give 104.
    m_field->setFixedHeight(QFontMetrics(mine.account.body.font).lineSpacing() * lines + 2 * mine.account.fieldPadding);
    m_field->setStyleSheet(mine.account.fieldStyleSheet(QStringLiteral("QPlainTextEdit"), mine.account.warmOutline, mine.brand));
    // setPlainText() emits textChanged again, so this handler re-enters itself. The closing left()
    // bounds the text at 200 units, so the nested pass finds nothing to cut and the recursion
    // ends. Replacing the text puts the cursor at the start, hence the move to the end.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_field->toPlainText();
        if (text.size() > kCreatorAutoReplyMaxLength) {
            m_field->setPlainText(Text::truncateCodePoints(text, kCreatorAutoReplyMaxLength).left(kCreatorAutoReplyMaxLength));
            m_field->moveCursor(QTextCursor::End);
        }
    });
    column->addWidget(m_field);
    m_message = sheetLabel(QString(), mine.account.error, mine.danger, QStringLiteral("creator-auto-reply-message"));
    m_message->hide();
    column->addWidget(m_message);
    column->addStretch(1);
    // The base class measured the still empty widget, so the minimum is worked out again with the
    // real content, under the same upper limit.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), scroll->maximumHeight()));
    // Has to follow the creation of the label, the field and the message, since it dereferences
    // all three.
    setEnabledState(enabled);
    refitContent();
}

// isVisible() also depends on the parents, so this is empty while the sheet itself is not on
// screen, even with an error set.
QString CreatorAutoReplySheet::message() const
{
    return m_message->isVisible() ? m_message->text() : QString();
}

// Runs at construction and on each toggle. It clears an earlier error, which no longer fits the
// new state, and keeps the typed text, so switching off and on again loses nothing.
void CreatorAutoReplySheet::setEnabledState(bool enabled)
{
    const MineStyle &mine = MineStyle::standard();
    m_enabled = enabled;
    m_message->hide();
    m_field->setReadOnly(!enabled);
    m_field->setEnabled(enabled);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(enabled ? mine.ink : mine.muted)));
}

CreatorAutoReply CreatorAutoReplySheet::answer() const
{
    return CreatorAutoReply { Text::trim(m_field->toPlainText()), m_enabled };
}

// Only an enabled reply needs text. Since answer() trims, a field of spaces counts as empty; a
// disabled reply passes with any content, also none.
bool CreatorAutoReplySheet::confirm()
{
    const CreatorAutoReply reply = answer();
    if (!reply.enabled || !reply.content.isEmpty())
        return true;
    m_message->setText(QStringLiteral("请输入自动回复内容"));
    m_message->show();
    return false;
}

QCoro::Task<std::optional<CreatorAutoReply>> CreatorAutoReplySheet::ask(QWidget *anchor, bool enabled, QString content)
{
    // The answer is read from the sheet's widgets after the await, so a guarded pointer is needed:
    // if the sheet has been destroyed by then, the result is the same as for a cancel.
    QPointer<CreatorAutoReplySheet> sheet = new CreatorAutoReplySheet(anchor, enabled, content);
    const std::optional<int> closed = co_await sheet->result();
    if (!closed || !sheet)
        co_return std::nullopt;
    co_return sheet->answer();
}

// Uses the plain bottom sheet and not CreatorSettingsSheet, as there is nothing to confirm or
// cancel. Every way of closing ends the coroutine alike.
QCoro::Task<void> showCreatorPendingInterestSheet(QWidget *anchor, QList<CreatorInterest> interests)
{
    const MineStyle &mine = MineStyle::standard();
    auto *sheet = new NuvoBottomSheet(anchor, mine.surface, mine.sheetBarrier, mine.account.sheetTopRadius, kCreatorSheetHeightFraction);
    sheet->setObjectName(QStringLiteral("creator-pending-interests-sheet"));
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("creator-pending-interests-scroll"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(mine.account.sheetPadding);
    column->setSpacing(mine.account.buttonGap);
    column->addWidget(sheetHandle(), 0, Qt::AlignHCenter);
    auto *heading = sheetLabel(QStringLiteral("变更中的标签"), mine.account.sheetTitle, mine.ink);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addWidget(sheetLabel(QStringLiteral("以下标签正在审核，审核通过后将替换当前主营行业标签"), mine.account.caption, mine.muted));
    auto *chips = new NuvoFlowRow(mine.account.buttonGap);
    for (const CreatorInterest &interest : interests) {
        auto *chip = sheetLabel(interest.name, mine.settings.compactValue, mine.brand, QStringLiteral("creator-pending-interest-") + interest.id);
        // sheetLabel() turns wrapping on; a chip has to stay on one line, so it is turned off
        // again.
        chip->setWordWrap(false);
        // One arg() call replaces both uses of %1, so text and border share the brand colour.
        chip->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: %2px; padding: 4px 12px;")
                                .arg(nuvoCssColor(mine.brand))
                                .arg(mine.settings.badgeRadius));
        chips->addItem(chip);
    }
    column->addWidget(chips);
    auto *close = new QPushButton(QStringLiteral("我知道了"));
    close->setObjectName(QStringLiteral("creator-pending-interests-close"));
    close->setMinimumHeight(mine.settings.compactMinHeight);
    close->setFont(mine.settings.compactTitle.font);
    close->setStyleSheet(sheetButtonCss(true));
    QObject::connect(close, &QPushButton::clicked, sheet, [sheet] {
        if (!sheet->isFinished())
            sheet->finish(0);
    });
    column->addWidget(close);
    sheet->setContent(body);
    (void)co_await sheet->result();
}
