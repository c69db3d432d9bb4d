/*
 * Shows one pinned message as a rounded card on a single line: a position stripe, a label with the
 * preview, and, where they apply, a sequence number, a position count and a list button.
 * setContent is the one entry for new data; it stores the pin, updates the child widgets and sets
 * the layout margins. Those margins also define the card, since cardRect derives from them both
 * the painted outline and the area that takes clicks. A click on the card or a confirming key
 * emits tapped, while the list button emits listRequested.
 */
#include "components/messages/group_pinned_message_banner.h"

#include "components/common/nuvo_icon_cache.h"
#include "components/common/nuvo_label.h"
#include "components/messages/group_pinned_message_preview.h"
#include "components/messages/group_pinned_message_style.h"
#include "components/messages/pinned_position_stripe.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// The bold label and the preview on one line, the preview elided to the room left.
class PinnedBannerTextArea final : public QWidget {
public:
    explicit PinnedBannerTextArea(QWidget *parent)
        : QWidget(parent)
    {
        // Clicks on the text pass through to the banner, whose own handlers emit tapped.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
        // The two texts share one line, so the taller font decides the height.
        setMinimumHeight(std::max(QFontMetrics(style.label.font).height(), QFontMetrics(style.preview.font).height()));
    }

    void setPreview(const QString &preview)
    {
        m_preview = preview;
        setToolTip(nuvoPlainToolTip(preview));
        update();
    }

    // Asks for no width, so a long preview can't widen the banner; the text gets what the layout
    // has left and elides to it.
    [[nodiscard]] QSize sizeHint() const override { return { 0, minimumHeight() }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
        QPainter painter(this);
        const QFontMetrics labelMetrics(style.label.font);
        const QFontMetrics previewMetrics(style.preview.font);
        // The label is drawn whole whenever it fits (eliding at its own exact width would cut it).
        const int labelAdvance = labelMetrics.horizontalAdvance(GroupPinnedMessageBanner::kLabel);
        // The label comes first and the preview gets the rest. With a label of 60 and a width of
        // 300 the preview has 240; with a width of 50 the label itself is elided to 50 and no room
        // is left for a preview.
        const int labelWidth = std::min(labelAdvance, width());
        painter.setFont(style.label.font);
        painter.setPen(style.label.color);
        // One spare pixel and no clipping, so a last glyph that reaches past its advance isn't
        // cut.
        painter.drawText(QRect(0, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
            labelAdvance <= width()
                ? GroupPinnedMessageBanner::kLabel
                : labelMetrics.elidedText(GroupPinnedMessageBanner::kLabel, Qt::ElideRight, labelWidth));
        const int room = width() - labelWidth;
        if (room <= 0)
            return;
        // A preview may hold line breaks: the banner shows one line.
        QString line = m_preview;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter.setFont(style.preview.font);
        painter.setPen(style.preview.color);
        painter.drawText(QRect(labelWidth, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
            previewMetrics.elidedText(line, Qt::ElideRight, room));
    }

private:
    QString m_preview;
};

// A downward chevron: the banner's button that opens the pin list.
QIcon pinnedBannerChevronIcon(const QColor &color, int size)
{
    QIcon icon;
    for (const int scale : { 1, 2 }) {
        QPixmap pixmap(size * scale, size * scale);
        // Set before the painter starts, so the path below is in logical units at both scales. For
        // a size of 16 the pen is 2 wide and the line runs from (4, 6.08) down to (8, 10.08) and
        // up to (12, 6.08).
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(size * 0.25, size * 0.38);
        path.lineTo(size * 0.5, size * 0.63);
        path.lineTo(size * 0.75, size * 0.38);
        painter.drawPath(path);
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

GroupPinnedMessageBanner::GroupPinnedMessageBanner(QWidget *parent)
    : QWidget(parent)
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    setObjectName(QStringLiteral("im_group_message_pin"));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key and not by a click; keyPressEvent then makes the card usable
    // without a mouse.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(kLabel.trimmed());

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(style.gap);
    m_stripe = new PinnedPositionStripe(this);
    layout->addWidget(m_stripe, 0, Qt::AlignVCenter);
    m_text = new PinnedBannerTextArea(this);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    m_sequence = new NuvoLabel(this);
    m_sequence->setObjectName(QStringLiteral("im_group_message_pin_sequence"));
    m_sequence->setFont(style.meta.font);
    m_sequence->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.meta.color)));
    // As with the text area, clicks on this label count as clicks on the card. The list button
    // below lacks this attribute and so keeps its clicks to itself.
    m_sequence->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_sequence, 0, Qt::AlignVCenter);
    m_count = new NuvoLabel(this);
    m_count->setObjectName(QStringLiteral("im_group_message_pin_count"));
    m_count->setFont(style.meta.font);
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.meta.color)));
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_count, 0, Qt::AlignVCenter);
    m_listButton = new QToolButton(this);
    m_listButton->setObjectName(QStringLiteral("im_group_message_pin_list_button"));
    m_listButton->setToolTip(kListTooltip);
    m_listButton->setAccessibleName(kListTooltip);
    m_listButton->setAutoRaise(true);
    m_listButton->setFixedSize(style.listButtonSize, style.listButtonSize);
    m_listButton->setIconSize(QSize(style.chevronSize, style.chevronSize));
    // The key holds the colour and the size, the two things the drawing depends on, so a change of
    // either gets its own icon.
    m_listButton->setIcon(NuvoIconCache::icon("pinned-banner-chevron",
        { NuvoIconCache::key(style.meta.color), style.chevronSize },
        [&] { return pinnedBannerChevronIcon(style.meta.color, style.chevronSize); }));
    m_listButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; border-radius: %1px; }"
                                               "QToolButton:hover { background: %2; }")
                                    .arg(style.listButtonSize / 2)
                                    .arg(nuvoCssColor(style.listButtonHover)));
    connect(m_listButton, &QToolButton::clicked, this, &GroupPinnedMessageBanner::listRequested);
    layout->addWidget(m_listButton, 0, Qt::AlignVCenter);
    // Comes last because setContent uses all the children made above. An empty pin at 0 of 1
    // leaves the count and the list button hidden.
    setContent({}, 0, 1, style.topInsetWithoutNotice);
}

// index counts from 0 and is shown from 1: index 1 of count 3 reads "2/3". With a count of 1 or
// less both the count and the list button are hidden. topInset is the gap above the card, which
// the caller picks.
void GroupPinnedMessageBanner::setContent(const GroupPinnedMessage &pin, int index, int count, int topInset)
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    m_pin = pin;
    // Each margin is the gap outside the card plus the padding inside it. cardRect takes the
    // padding off again, so the two must change together.
    layout()->setContentsMargins(style.horizontalMargin + style.paddingHorizontal, topInset + style.paddingVertical,
        style.horizontalMargin + style.paddingHorizontal, style.bottomMargin + style.paddingVertical);
    m_stripe->setPosition(index, count);
    // The cast relies on the constructor having made m_text a PinnedBannerTextArea.
    static_cast<PinnedBannerTextArea *>(m_text)->setPreview(pinnedMessagePreview(pin));
    // A missing sequence counts as 0, and only a positive one is shown, as "#12" for 12.
    const qint64 sequence = pin.providerMessageSequence.value_or(0);
    m_sequence->setVisible(sequence > 0);
    m_sequence->setText(sequence > 0 ? QStringLiteral("#%1").arg(sequence) : QString());
    const bool several = count > 1;
    m_count->setVisible(several);
    m_count->setText(several ? QStringLiteral("%1/%2").arg(index + 1).arg(count) : QString());
    m_listButton->setVisible(several);
    setAccessibleDescription(text());
    // The margins may have moved the card, which the banner paints itself.
    update();
}

// Label and whole preview, neither elided nor freed of line breaks as the painted line is; it also
// serves as the accessible description.
QString GroupPinnedMessageBanner::text() const
{
    return kLabel + pinnedMessagePreview(m_pin);
}

// The banner without its outer gaps. The top and bottom gaps are won back from the layout margins
// because topInset isn't stored: were it 6 with a paddingVertical of 8, the top margin would be 14
// and the card would start at 14 - 8 = 6.
QRect GroupPinnedMessageBanner::cardRect() const
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    const QMargins margins = layout()->contentsMargins();
    return rect().adjusted(style.horizontalMargin, margins.top() - style.paddingVertical, -style.horizontalMargin,
        -(margins.bottom() - style.paddingVertical));
}

void GroupPinnedMessageBanner::paintEvent(QPaintEvent *)
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so moving in by half the border keeps it wholly inside
    // cardRect.
    const qreal half = style.borderWidth / 2;
    const QRectF card = QRectF(cardRect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(style.border, style.borderWidth));
    painter.setBrush(style.surface);
    painter.drawRoundedRect(card, style.cornerRadius, style.cornerRadius);
    // The focus ring goes over the normal border on the same path, so gaining focus shifts
    // nothing.
    if (hasFocus()) {
        painter.setPen(QPen(style.stripeActive, style.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card, style.cornerRadius, style.cornerRadius);
    }
}

// Presses with another button, or in the gaps around the card, are ignored and go on to the
// parent.
void GroupPinnedMessageBanner::mousePressEvent(QMouseEvent *event)
{
    // Accepted so that the release comes here too.
    event->setAccepted(event->button() == Qt::LeftButton && cardRect().contains(event->position().toPoint()));
}

// The tap counts on release and only while the pointer is still on the card, so dragging off it
// cancels the tap.
void GroupPinnedMessageBanner::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && cardRect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Return, Enter and Space act like a click on the card; other keys keep QWidget's handling.
void GroupPinnedMessageBanner::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
