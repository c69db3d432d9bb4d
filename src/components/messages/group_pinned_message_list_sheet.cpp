/*
 * Builds a bottom sheet from a snapshot of a group's pins and turns the way it closes into a
 * choice. choose() opens it and waits for an integer; the rows, their close buttons and the header
 * button end the sheet through finish() with a number from resultFor(), and choiceFor() turns that
 * number back into an action and a pin. The number carries just a row index, so it must be decoded
 * against the same pins in the same order as the rows. Rows paint their own text and measure it
 * with the same helpers, so measured and drawn heights agree.
 */
#include "components/messages/group_pinned_message_list_sheet.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/messages/group_pinned_message_preview.h"
#include "components/messages/group_pinned_message_style.h"
#include "constants/theme/nuvo_css.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kPinnedListTitleLines = 2;

// The title cut to two lines, the second one elided when the text goes on.
QStringList pinnedListTitleLines(const QString &text, const QFont &font, int width)
{
    QStringList lines;
    // Without room there are no lines at all; heightForWidth() still reserves one, so the row
    // keeps a title's height.
    if (width <= 0)
        return lines;
    QString plain = text;
    // QTextLayout breaks a line at a line separator but not at a newline character, so the
    // message's own breaks take effect only after this swap.
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(plain, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The line at index 1 is the last one allowed. It takes everything up to the end of the
        // text, not just what fits, so that elidedText() sees more follows and adds the ellipsis.
        // Separators become spaces because the result is drawn as a single line: "a", "b" and "c"
        // on three lines give "a" and "b c".
        if (lines.size() == kPinnedListTitleLines - 1) {
            const QString rest = plain.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(
                QString(rest).replace(QChar::LineSeparator, QLatin1Char(' ')), Qt::ElideRight, width);
            break;
        }
        // A wrapped line's length includes the space or separator it ended on, which trimmed()
        // drops.
        lines << plain.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// One pin of the list: the title and the sender painted, a trailing close button or chevron.
class PinnedListRow final : public QWidget {
public:
    // Managers get a tool button and other readers a chevron of the same size, so the text has the
    // same width in both cases. Title and sender are not child widgets: the stretch leaves their
    // room free and paintEvent() draws them there.
    PinnedListRow(const GroupPinnedMessage &pin, QString sender, bool mayManage, QWidget *parent)
        : QWidget(parent)
        , m_title(pinnedMessagePreview(pin))
        , m_sender(std::move(sender))
    {
        const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
        setObjectName(QStringLiteral("im_group_message_pin_list_item_") + pin.id);
        // The title is painted rather than held by a label, so assistive tools get it from this
        // name.
        setAccessibleName(m_title);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, style.sheetRowPaddingHorizontal / 2, 0);
        layout->addStretch(1);
        if (mayManage) {
            m_trailing = new QToolButton(this);
            m_trailing->setObjectName(QStringLiteral("im_group_message_pin_unpin_") + pin.id);
            m_trailing->setToolTip(GroupPinnedMessageListSheet::kUnpin);
            m_trailing->setAccessibleName(GroupPinnedMessageListSheet::kUnpin);
            m_trailing->setAutoRaise(true);
            m_trailing->setFixedSize(style.sheetRowButtonSize, style.sheetRowButtonSize);
            m_trailing->setIconSize(QSize(style.sheetRowIconSize, style.sheetRowIconSize));
            m_trailing->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.rowIcon, style.sheetRowIconSize));
            m_trailing->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; border-radius: "
                                                     "%1px; } QToolButton:hover { background: %2; }")
                                          .arg(style.sheetRowButtonSize / 2)
                                          .arg(nuvoCssColor(style.rowHover)));
            layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
        } else {
            auto *chevron = new NuvoLabel(this);
            chevron->setPixmap(NuvoIcons::icon(NuvoIconShape::ChevronRight, style.rowIcon, style.sheetRowIconSize)
                                   .pixmap(style.sheetRowIconSize, style.sheetRowIconSize));
            chevron->setFixedSize(style.sheetRowButtonSize, style.sheetRowButtonSize);
            chevron->setAlignment(Qt::AlignCenter);
            // Clicks on the chevron fall through to the row, which handles them as a click on
            // itself.
            chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(chevron, 0, Qt::AlignVCenter);
        }
    }

    // Null when the row has a chevron, so the caller checks it before connecting.
    [[nodiscard]] QToolButton *unpinButton() const { return m_trailing; }
    // Assigned after construction; while it is empty a click does nothing.
    std::function<void()> onActivated;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The text block with padding above and below, but at least the button with the same padding:
    // 32 + 2 * 12 = 56 px. It uses the line split, fonts and 2 px sender gap of paintEvent(), so a
    // change to one belongs in the other too.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
        const int lines = std::max<qsizetype>(1, pinnedListTitleLines(m_title, style.rowTitle.font, textWidth(width)).size());
        int height = 2 * style.sheetRowPaddingVertical + lines * QFontMetrics(style.rowTitle.font).lineSpacing();
        if (!m_sender.isEmpty())
            height += QFontMetrics(style.rowSubtitle.font).lineSpacing() + 2;
        return std::max(height, style.sheetRowButtonSize + 2 * style.sheetRowPaddingVertical);
    }
    [[nodiscard]] QSize sizeHint() const override { return { 320, heightForWidth(320) }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
        QPainter painter(this);
        if (underMouse())
            painter.fillRect(rect(), style.rowHover);
        const int left = style.sheetRowPaddingHorizontal;
        const int width = textWidth(this->width());
        const QStringList lines = pinnedListTitleLines(m_title, style.rowTitle.font, width);
        const QFontMetrics titleMetrics(style.rowTitle.font);
        const QFontMetrics subtitleMetrics(style.rowSubtitle.font);
        int contentHeight = int(lines.size()) * titleMetrics.lineSpacing();
        if (!m_sender.isEmpty())
            contentHeight += subtitleMetrics.lineSpacing() + 2;
        // A short text leaves the row at the height its button needs, so the block is centred
        // instead of starting at the padding.
        int y = (height() - contentHeight) / 2;
        painter.setFont(style.rowTitle.font);
        painter.setPen(style.rowTitle.color);
        for (const QString &line : lines) {
            painter.drawText(QRect(left, y, width, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += titleMetrics.lineSpacing();
        }
        if (!m_sender.isEmpty()) {
            painter.setFont(style.rowSubtitle.font);
            painter.setPen(style.rowSubtitle.color);
            painter.drawText(QRect(left, y + 2, width, subtitleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                subtitleMetrics.elidedText(m_sender, Qt::ElideRight, width));
        }
    }

    // Accepting the left press makes Qt deliver the matching release to this row; other buttons
    // are left to the parent widget.
    void mousePressEvent(QMouseEvent *event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the row cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onActivated)
            onActivated();
    }
    // The hover fill depends on underMouse(), so entering and leaving each need a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    [[nodiscard]] int textWidth(int width) const
    {
        // The right side keeps the padding and the button's width free. A 390 px row has 390 - 2 *
        // 16 - 32 = 326 px of text, ending at x = 342; the button stands 8 px from the edge and
        // starts at 350, which leaves an 8 px gap.
        const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
        return std::max(0, width - 2 * style.sheetRowPaddingHorizontal - style.sheetRowButtonSize);
    }

    QString m_title;
    QString m_sender;
    QToolButton *m_trailing = nullptr;
};

QFrame *pinnedListDivider(QWidget *parent)
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    auto *divider = new QFrame(parent);
    divider->setFixedHeight(style.dividerHeight);
    divider->setStyleSheet(QStringLiteral("background-color: %1;").arg(nuvoCssColor(style.divider)));
    return divider;
}

} // namespace

// Stacks the header, a divider and the scrolling rows, with heights worked out here from the
// anchor's window rather than left to the layouts. The pins are read only during construction;
// afterwards the handlers hold row indexes.
GroupPinnedMessageListSheet::GroupPinnedMessageListSheet(
    QWidget *anchor, GroupMessagePinState pins, bool mayManage, SenderName senderName)
    : NuvoBottomSheet(anchor, GroupPinnedMessageStyle::standard().sheetSurface,
          GroupPinnedMessageStyle::standard().sheetBarrier, GroupPinnedMessageStyle::standard().sheetCornerRadius,
          GroupPinnedMessageStyle::standard().sheetMaxHeightFraction)
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    setObjectName(QStringLiteral("im_group_message_pin_list"));
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = buildHeader(mayManage);
    // The title is looked up by the object name that buildHeader() gives it, so the two strings
    // must stay equal.
    header->findChild<QLabel *>(QStringLiteral("im_group_message_pin_list_title"))
        ->setText(QStringLiteral("置顶消息 (%1)").arg(pins.items.size()));
    layout->addWidget(header);
    layout->addWidget(pinnedListDivider(content));

    // Without an anchor, a size of 390 by 844 stands in for the window.
    const QWidget *host = anchor ? anchor->window() : nullptr;
    const int hostWidth = host ? host->width() : 390;
    const int hostHeight = host ? host->height() : 844;
    // Starts at the bottom padding because the rows' layout has the same margin. Three rows of 56
    // px with two dividers come to 12 + 3 * 56 + 2 = 182 px.
    int listHeight = style.sheetBottomPadding;
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, style.sheetBottomPadding);
    rows->setSpacing(0);
    for (int i = 0; i < pins.items.size(); ++i) {
        const GroupPinnedMessage &pin = pins.items.at(i);
        if (i > 0)
            rows->addWidget(pinnedListDivider(list));
        auto *row = new PinnedListRow(pin, senderName ? senderName(pin) : QString(), mayManage, list);
        // The sheet spans the window: the rows' heights are fixed for that width, so the list asks for exactly
        // what it needs and the sheet's height limit makes it scroll beyond that.
        row->setFixedHeight(row->heightForWidth(hostWidth));
        listHeight += row->height() + (i > 0 ? style.dividerHeight : 0);
        // The index is captured by value, as i moves on with the loop; it has to match the pin's
        // place in the list for choiceFor() to find it again.
        row->onActivated = [this, i] { finish(resultFor(GroupPinnedListChoice::Action::Locate, i)); };
        if (QToolButton *unpin = row->unpinButton())
            connect(unpin, &QToolButton::clicked, this,
                [this, i] { finish(resultFor(GroupPinnedListChoice::Action::Unpin, i)); });
        rows->addWidget(row);
    }
    // Takes up spare height, so the rows stay together at the top.
    rows->addStretch(1);
    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the viewport's width; with the horizontal bar off, content wider than
    // that could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(list);
    // What the sheet's height limit leaves under the header and divider. In a window 844 px high
    // that is 607 - 52 - 1 = 554 px: a list of 182 px is shown whole and a longer one than 554
    // scrolls. In a very low window the room can fall below zero, hence the lower bound of 0.
    const int room = int(hostHeight * style.sheetMaxHeightFraction) - style.sheetHeaderHeight - style.dividerHeight;
    scroll->setFixedHeight(std::max(0, std::min(listHeight, room)));
    layout->addWidget(scroll);
    setContent(content);
}

// Leaves the title without text; the constructor fills in the count.
QWidget *GroupPinnedMessageListSheet::buildHeader(bool mayManage)
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    auto *header = new QWidget;
    header->setFixedHeight(style.sheetHeaderHeight);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(style.sheetHeaderPaddingHorizontal, 0, style.sheetHeaderPaddingHorizontal / 2, 0);
    auto *title = new NuvoLabel(header);
    title->setObjectName(QStringLiteral("im_group_message_pin_list_title"));
    title->setFont(style.sheetTitle.font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.sheetTitle.color)));
    layout->addWidget(title, 1);
    if (mayManage) {
        auto *unpinAll = new QPushButton(kUnpinAll, header);
        unpinAll->setObjectName(QStringLiteral("im_group_message_pin_unpin_all"));
        unpinAll->setCursor(Qt::PointingHandCursor);
        unpinAll->setFont(style.sheetAction.font);
        unpinAll->setFlat(true);
        unpinAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: "
                                               "6px 8px; } QPushButton:hover { background: %2; border-radius: 8px; }")
                                    .arg(nuvoCssColor(style.sheetAction.color))
                                    .arg(nuvoCssColor(style.rowHover)));
        // The row is ignored for this action, so 0 is just a filler.
        connect(unpinAll, &QPushButton::clicked, this,
            [this] { finish(resultFor(GroupPinnedListChoice::Action::UnpinAll, 0)); });
        layout->addWidget(unpinAll);
    }
    return header;
}

// Packs action and row into one integer: 0 is for all pins, odd numbers locate and even ones from
// 2 unpin. Row 0 gives 1 and 2, row 1 gives 3 and 4. choiceFor() is the inverse, so both change
// together.
int GroupPinnedMessageListSheet::resultFor(GroupPinnedListChoice::Action action, int row)
{
    switch (action) {
    case GroupPinnedListChoice::Action::UnpinAll:
        return 0;
    case GroupPinnedListChoice::Action::Locate:
        return 1 + 2 * row;
    case GroupPinnedListChoice::Action::Unpin:
        return 2 + 2 * row;
    }
    // Reached only by a value outside the enum; choiceFor() reads a negative number as no choice.
    return -1;
}

std::optional<GroupPinnedListChoice> GroupPinnedMessageListSheet::choiceFor(
    const GroupMessagePinState &pins, std::optional<int> result)
{
    if (!result || *result < 0)
        return std::nullopt;
    if (*result == 0)
        return GroupPinnedListChoice { GroupPinnedListChoice::Action::UnpinAll, {} };
    // Integer division undoes both forms: 3 and 4 give (3 - 1) / 2 = 1 and (4 - 1) / 2 = 1, and
    // the parity then tells locating from unpinning.
    const int row = (*result - 1) / 2;
    // A row past the end yields no choice, which also keeps at() within its range.
    if (row >= pins.items.size())
        return std::nullopt;
    const auto action = (*result % 2 == 1) ? GroupPinnedListChoice::Action::Locate : GroupPinnedListChoice::Action::Unpin;
    return GroupPinnedListChoice { action, pins.items.at(row) };
}

QCoro::Task<std::optional<GroupPinnedListChoice>> GroupPinnedMessageListSheet::choose(
    QWidget *anchor, GroupMessagePinState pins, bool mayManage, SenderName senderName)
{
    // The sheet gets a copy of the pins, because this coroutine needs its own after the wait to
    // decode the result.
    auto *sheet = new GroupPinnedMessageListSheet(anchor, pins, mayManage, std::move(senderName));
    auto waiting = sheet->result();
    // From here on only the integer and the coroutine's own pins are used, not the sheet.
    const std::optional<int> result = co_await std::move(waiting);
    co_return choiceFor(pins, result);
}
