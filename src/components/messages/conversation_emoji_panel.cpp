/*
 * Shows a header with two buttons above a scrolling grid of emoji buttons, and reports clicks as
 * signals without editing any text itself. The cells are created once in the constructor and
 * placed by hand, not by a Qt layout. Scale, panel width and window height all feed layoutCells(),
 * which runs again on a scale change, a resize and a show. Column count and cell height are
 * computed afresh each time, so they cannot go stale.
 */
#include "components/messages/conversation_emoji_panel.h"

#include "components/common/nuvo_label.h"
#include "components/messages/conversation_composer_icons.h"
#include "components/messages/conversation_composer_style.h"
#include "constants/theme/nuvo_css.h"
#include "utils/unicode/im_emoji_editing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

ConversationEmojiPanel::ConversationEmojiPanel(QWidget *parent)
    : QWidget(parent)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    setObjectName(QStringLiteral("im_emoji_panel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(style.emojiPadding * 2, style.emojiPadding, style.emojiPadding, 0);
    auto *title = new NuvoLabel(QStringLiteral("常用表情"), this);
    title->setStyleSheet(style.emojiHeader.styleSheet());
    header->addWidget(title, 1);
    // Each call appends its button to the header, so the order of the calls is the order on
    // screen.
    const auto makeHeaderButton = [&](ComposerIconShape shape, const QString &tip) {
        auto *button = new QToolButton(this);
        button->setIcon(ConversationComposerIcons::icon(shape, style.icon, style.iconSize, style.iconDisabled));
        button->setIconSize(QSize(style.iconSize, style.iconSize));
        button->setFixedSize(style.iconButtonSize, style.iconButtonSize);
        button->setToolTip(nuvoPlainToolTip(tip));
        button->setAccessibleName(tip);
        button->setAutoRaise(true);
        header->addWidget(button);
        return button;
    };
    m_keyboardButton = makeHeaderButton(ComposerIconShape::Keyboard, QStringLiteral("返回键盘"));
    m_deleteButton = makeHeaderButton(ComposerIconShape::Backspace, QStringLiteral("删除表情或文字"));
    connect(m_keyboardButton, &QToolButton::clicked, this, &ConversationEmojiPanel::keyboardRequested);
    connect(m_deleteButton, &QToolButton::clicked, this, &ConversationEmojiPanel::deleteRequested);
    layout->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutCells() sizes the grid itself; a resizable widget would have its size managed by the
    // scroll area instead.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_grid = new QWidget(m_scroll);
    m_grid->setAutoFillBackground(false);
    m_scroll->setWidget(m_grid);
    layout->addWidget(m_scroll);
    // Takes the spare height, so the header and grid stay at the top of a taller panel.
    layout->addStretch(1);

    const QString cellSheet = QStringLiteral("QToolButton { border: none; border-radius: 8px; background: transparent; }"
                                             "QToolButton:hover { background: %1; }")
                                  .arg(nuvoCssColor(style.emojiHover));
    for (const ImEmoji &emoji : imComposerEmojis()) {
        auto *cell = new QToolButton(m_grid);
        cell->setText(emoji.text);
        cell->setToolTip(nuvoPlainToolTip(emoji.label));
        cell->setAccessibleName(emoji.label);
        cell->setStyleSheet(cellSheet);
        // Cells take focus by Tab but not by mouse, so clicking an emoji leaves the keyboard focus
        // where it was.
        cell->setFocusPolicy(Qt::TabFocus);
        // The text is captured by value, so the handler does not depend on the loop's reference.
        connect(cell, &QToolButton::clicked, this, [this, text = emoji.text] {
            if (m_editingEnabled)
                Q_EMIT emojiSelected(text);
        });
        m_cells.append(cell);
    }
    // Sets the cells' font and does the first layout, so it has to follow the loop that creates
    // them.
    setTextScale(1.0);
}

void ConversationEmojiPanel::setEditingEnabled(bool enabled)
{
    m_editingEnabled = enabled;
    m_keyboardButton->setEnabled(enabled);
    m_deleteButton->setEnabled(enabled);
    for (QToolButton *cell : std::as_const(m_cells))
        cell->setEnabled(enabled);
}

void ConversationEmojiPanel::setTextScale(qreal scale)
{
    // Zero, negative and NaN scales fall back to 1.
    m_textScale = scale > 0 ? scale : 1.0;
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    QFont emojiFont = font();
    // The emoji family comes first, and the panel's own family covers characters it lacks.
    if (!style.emojiFamily.isEmpty())
        emojiFont.setFamilies({ style.emojiFamily, font().family() });
    emojiFont.setPixelSize(int(std::lround(style.emojiFontSize * m_textScale)));
    for (QToolButton *cell : std::as_const(m_cells))
        cell->setFont(emojiFont);
    layoutCells();
}

int ConversationEmojiPanel::cellHeight() const
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    // At scale 1 this is 28 + 20 = 48, equal to the minimum; at 1.5 it is 42 + 20 = 62, and at 0.5
    // the sum of 34 is raised to 48.
    return std::max(style.emojiMinCellHeight, int(std::ceil(style.emojiFontSize * m_textScale)) + style.emojiCellExtra);
}

int ConversationEmojiPanel::columnCount() const
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    // Before the first real layout the viewport can be narrower than the padding, hence the floor
    // of 1.
    const int available = std::max(1, m_scroll->viewport()->width() - 2 * style.emojiPadding);
    // Rounding up makes cells narrower rather than wider than their limit, 48 + 16 = 64 at scale
    // 1. A viewport 416 wide leaves 400, and 400 / 64 = 6.25 gives 7 columns.
    return std::max(1, int(std::ceil(double(available) / double(cellHeight() + style.emojiCellWidthExtra))));
}

void ConversationEmojiPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void ConversationEmojiPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The grid's height depends on the window's, which can change without this panel being
    // resized, so it is worked out again on each show.
    layoutCells();
}

void ConversationEmojiPanel::layoutCells()
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    const int windowHeight = window() ? window()->height() : height();
    // A window 600 high gives a grid area of 168; one 1000 high would give 280 and is held at 216.
    m_scroll->setFixedHeight(
        std::min(style.emojiGridMaxHeight, int(std::lround(windowHeight * style.emojiGridWindowShare))));
    const int padding = style.emojiPadding;
    const int width = std::max(1, m_scroll->viewport()->width());
    const int columns = columnCount();
    const int cell = cellHeight();
    const double cellWidth = double(width - 2 * padding) / columns;
    // Division rounded up, so a partly filled last row counts: 48 cells in 7 columns make 7 rows.
    const int rows = int((m_cells.size() + columns - 1) / columns);
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const int row = int(i / columns);
        const int column = int(i % columns);
        // Both edges are rounded from the same fractional width, so neighbours meet without gaps
        // or overlap. With 400 over 7 columns, the fourth cell runs from 8 + 171 to 8 + 229 and is
        // 58 wide, while the one before it is 57.
        const int left = padding + int(std::lround(column * cellWidth));
        const int right = padding + int(std::lround((column + 1) * cellWidth));
        m_cells[i]->setGeometry(left, padding + row * cell, right - left, cell);
    }
    // The full content height, for example 16 + 7 * 48 = 352; whatever exceeds the scroll area's
    // fixed height is reached by scrolling.
    m_grid->resize(width, 2 * padding + rows * cell);
}
