/*
 * Shows a fixed set of counter cards in a row that scrolls sideways when it is wider than the
 * widget. The cards are created once in the constructor, with a number or a skeleton bar, and are
 * placed by hand on each resize instead of by a layout. A click on a card is reported as
 * activated() with the card's index, which also selects its glyph and label.
 */
#include "components/mine/mine_quick_actions.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_skeleton_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The order must match the texts in MineQuickActions::label(), because both are looked up with the
// same index.
constexpr MineGlyph kGlyphs[MineQuickActions::kCount]
    = { MineGlyph::PersonAdd, MineGlyph::Bolt, MineGlyph::Groups, MineGlyph::Explore, MineGlyph::Bookmark };

// One counter: the icon and the label over the number, on a white card that highlights while pressed.
class QuickActionCard final : public QAbstractButton {
public:
    QuickActionCard(int index, std::optional<qint64> count, QWidget *parent)
        : QAbstractButton(parent)
    {
        const MineStyle &s = MineStyle::standard();
        setObjectName(QStringLiteral("mine-quick-action-%1").arg(index));
        // The button's own paintEvent draws no text; the string set here feeds the accessible name
        // and the label child.
        setText(MineQuickActions::label(index));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(s.home.cardPadding / 2, s.home.cardPadding / 2, s.home.cardPadding / 2, s.home.cardPadding / 2);
        column->setSpacing(s.home.identityLineGap);
        auto *top = new QHBoxLayout;
        top->setSpacing(s.home.identityLineGap);
        auto *icon = new NuvoLabel(this);
        icon->setPixmap(
            MineGlyphs::icon(kGlyphs[index], s.brand, s.home.quickIconSize).pixmap(s.home.quickIconSize, s.home.quickIconSize));
        auto *label = new NuvoLabel(text(), this);
        label->setFont(s.home.quickLabel.font);
        top->addWidget(icon);
        top->addWidget(label, 1);
        column->addLayout(top);
        if (count) {
            auto *number = new NuvoLabel(QString::number(*count), this);
            number->setObjectName(QStringLiteral("mine-quick-action-count"));
            number->setFont(s.home.quickCount.font);
            column->addWidget(number);
        } else {
            column->addWidget(new MineSkeletonBar(s.home.skeletonNarrowWidth / 2, this));
        }
        // The children cover much of the card, so they let the mouse through and a press anywhere
        // reaches the button. This must run after the last child is created, as later ones would
        // be missed.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &s = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(s.hairline, 1));
        painter.setBrush(isDown() ? s.pressHighlight : s.surface);
        // The half-pixel inset puts the centre of the 1 px pen inside the widget, so the outline
        // is not cut at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.home.quickRadius, s.home.quickRadius);
    }
};

// The desktop build has no text scaler of its own: the scale is 1.
qreal textScale(const QWidget *)
{
    return 1.0;
}

} // namespace

QString MineQuickActions::label(int index)
{
    static const QString kLabels[kCount] = { QStringLiteral("关注"), QStringLiteral("动态"), QStringLiteral("社群"),
        QStringLiteral("社区"), QStringLiteral("收藏") };
    // An index outside 0 to kCount - 1 gives an empty string instead of reading past the array.
    return index >= 0 && index < kCount ? kLabels[index] : QString();
}

MineQuickActions::MineQuickActions(std::optional<QList<qint64>> counts, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mine-quick-actions"));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mine-quick-actions-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps the size place() gives it; a resizable widget would be fitted to the viewport
    // by the scroll area.
    scroll->setWidgetResizable(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    for (int i = 0; i < kCount; ++i) {
        // QList::value() yields 0 for a missing entry, so a list that is too short shows zeros,
        // while no list at all shows skeleton bars.
        auto *card = new QuickActionCard(i, counts ? std::optional<qint64>(counts->value(i)) : std::nullopt, m_row);
        connect(card, &QAbstractButton::clicked, this, [this, i] { Q_EMIT activated(i); });
        m_cards.append(card);
    }
    scroll->setWidget(m_row);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Pins the height to the hint; the width stays free and drives place().
    setFixedHeight(sizeHint().height());
}

QSize MineQuickActions::sizeHint() const
{
    const MineStyle &s = MineStyle::standard();
    return QSize(width(), qCeil(s.home.quickHeight * textScale(this)) + 2);
}

void MineQuickActions::resizeEvent(QResizeEvent *)
{
    place();
}

// Shares the width equally but keeps a minimum per card. With a gap of 8 and a minimum of 60, a
// width of 400 gives (400 - 32) / 5 = 73 after integer division. A width of 300 would give 53, so
// the cards stay at 60, the row becomes 332 wide and the area scrolls.
void MineQuickActions::place()
{
    const MineStyle &s = MineStyle::standard();
    const qreal scale = textScale(this);
    const int cardWidth = qMax((width() - s.home.quickGap * (kCount - 1)) / kCount, qCeil(s.home.quickMinWidth * scale));
    const int cardHeight = qCeil(s.home.quickHeight * scale);
    int x = 0;
    for (QAbstractButton *card : std::as_const(m_cards)) {
        card->setGeometry(x, 0, cardWidth, cardHeight);
        x += cardWidth + s.home.quickGap;
    }
    // The loop leaves x one gap beyond the last card, so that gap is taken off again.
    m_row->resize(x - s.home.quickGap, cardHeight);
}
