/*
 * Shows one community as a row: the cover and the join button are child widgets placed by
 * relayout(), while the ground, the texts and the chevron are painted by hand. The community and
 * the highlight are stored and read again at each repaint, and the three join flags go through
 * refreshJoinButton(). trailingWidth() decides how much room the texts get. heightForWidth() and
 * paintEvent() wrap the description with the same function at the same text width, so the height
 * asked for fits the lines drawn.
 */
#include "components/community/community_summary_card.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/community/community_card_style.h"
#include "components/community/community_card_text.h"
#include "components/community/community_image_fallback.h"
#include "constants/theme/nuvo_css.h"
#include "stores/messages/user_display_name_context.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

NuvoNetworkImageOptions communityCoverOptions()
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    // Twice the side of the cover in each direction: a side of 64 gives 128, the pixels such a
    // square fills on a screen with a device pixel ratio of 2.
    options.cacheWidth = style.coverSize * 2;
    options.cacheHeight = style.coverSize * 2;
    return options;
}

// Lines of `text` within `width`, at most `maxLines`, the last one cut with an ellipsis when more would follow.
QStringList communityWrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just what the layout would put
        // on it, so elidedText() can tell whether something is left over. With maxLines 2 and text
        // for three lines, the second entry starts where line two starts and ends in an ellipsis;
        // if the rest fits, it comes back uncut.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QString communityJoinButtonSheet(const CommunityCardStyle &style)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                          "padding: 0 %4px; font-size: %5px; font-weight: %6; }")
        .arg(nuvoCssColor(style.joinBackground), nuvoCssColor(style.joinText))
        .arg(style.joinRadius)
        .arg(style.joinHorizontalPadding)
        .arg(style.join.pixelSize())
        .arg(style.join.weight());
}

// Measured on the label even while the ring replaces it, so the button keeps its width during a join.
int communityJoinButtonWidth(const CommunityCardStyle &style)
{
    // The minimum is only a floor: a label 30 wide with a padding of 14 needs 58, which wins over
    // a minimum of 56 but not over one of 64.
    return std::max(style.joinMinWidth,
        QFontMetrics(style.join.font).horizontalAdvance(QStringLiteral("加入")) + 2 * style.joinHorizontalPadding);
}

} // namespace

CommunitySummaryCard::CommunitySummaryCard(QWidget *parent)
    : QWidget(parent)
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);

    m_cover = new NuvoNetworkImage(communityCoverOptions(), this);
    m_cover->setObjectName(QStringLiteral("community-card-cover"));
    m_cover->setFixedSize(style.coverSize, style.coverSize);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, style.coverSize, style.coverSize), style.coverRadius, style.coverRadius);
    // The mask is made once for the fixed size set above, so a change to the cover's size needs a
    // new mask too.
    m_cover->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover->setPlaceholder(new CommunityImageFallback);

    m_join = new QPushButton(QStringLiteral("加入"), this);
    m_join->setObjectName(QStringLiteral("community-card-join"));
    m_join->setStyleSheet(communityJoinButtonSheet(style));
    m_join->setCursor(Qt::PointingHandCursor);
    connect(m_join, &QPushButton::clicked, this, [this] {
        // A joined card hides its button without disabling it for that reason, so m_joined has to
        // be tested here as well.
        if (!m_joining && m_joinEnabled && !m_joined)
            Q_EMIT joinRequested();
    });
    // This must come after both children exist, because it ends in relayout(), which moves the
    // cover and the button. With the flags at their defaults the button starts visible but
    // disabled.
    refreshJoinButton();
    // A community without a description shows its creator's name, which paintEvent() looks up
    // anew, so a repaint is enough to show a changed name.
    UserDisplayNameContext::onNamesChanged(this, [this] { update(); });
}

void CommunitySummaryCard::setCommunity(const CommunitySummary &community)
{
    m_community = community;
    m_cover->setUrl(community.coverUrl);
    setAccessibleName(community.name);
    // A new description may wrap to another number of lines, so the layout around the card has to
    // ask for the height again.
    updateGeometry();
    relayout();
    update();
}

void CommunitySummaryCard::setJoined(bool joined)
{
    m_joined = joined;
    refreshJoinButton();
}

void CommunitySummaryCard::setJoining(bool joining)
{
    m_joining = joining;
    refreshJoinButton();
}

void CommunitySummaryCard::setJoinEnabled(bool enabled)
{
    m_joinEnabled = enabled;
    refreshJoinButton();
}

void CommunitySummaryCard::setHighlight(const QString &highlight)
{
    // The highlight changes only the colour of parts of the name and no size, so unlike
    // setCommunity() this needs no new geometry.
    m_highlight = highlight;
    update();
}

void CommunitySummaryCard::setPlaceholder(QWidget *placeholder)
{
    // Null brings back the default icon instead of leaving the cover without a placeholder.
    m_cover->setPlaceholder(placeholder ? placeholder : new CommunityImageFallback);
}

QString CommunitySummaryCard::descriptionText() const
{
    if (!m_community.description.isEmpty())
        return m_community.description;
    UserDisplayNameArgs person;
    person.creatorId = m_community.creator.id;
    // The lookup wants a non-const object, while this method must stay const for heightForWidth()
    // to call it.
    const QString creator = UserDisplayNameContext::userName(
        const_cast<CommunitySummaryCard *>(this), m_community.creator.displayName, person);
    return creator + QStringLiteral(" 创建");
}

QString CommunitySummaryCard::countsText() const
{
    return CommunityCardText::counts(m_community.memberCount, m_community.postCount);
}

int CommunitySummaryCard::heightForWidth(int width) const
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    // These are the same deductions as in textRect(); change both together, or the lines counted
    // here will differ from the lines painted. A very narrow width gives 0 rather than a negative
    // number, and then no description line is counted.
    const int textWidth = std::max(0, width - 2 * style.padding - style.coverSize - style.coverTextGap
            - style.textTrailingGap - trailingWidth());
    const int descriptionLines = int(
        communityWrappedLines(descriptionText(), style.description.font, textWidth, style.descriptionMaxLines).size());
    const int textHeight = QFontMetrics(style.name.font).height() + style.lineGap
        + descriptionLines * int(style.description.lineSpacing()) + style.lineGap
        + QFontMetrics(style.counts.font).height();
    // The taller of cover and text sets the height: a cover of 64 beside 70 of text, with a
    // padding of 12, gives 94.
    return std::max(style.coverSize, textHeight) + 2 * style.padding;
}

QSize CommunitySummaryCard::sizeHint() const
{
    // Before the first layout the width may still be 0, which would leave no room for text, so 360
    // stands in for it.
    return { 360, heightForWidth(width() > 0 ? width() : 360) };
}

QSize CommunitySummaryCard::minimumSizeHint() const
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    return { 2 * style.padding + style.coverSize + trailingWidth(), heightForWidth(200) };
}

int CommunitySummaryCard::trailingWidth() const
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    // Joining swaps the button for the chevron, so this width changes with m_joined and the room
    // for the text changes with it.
    return m_joined ? style.chevronSize : communityJoinButtonWidth(style);
}

QRect CommunitySummaryCard::textRect() const
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    const int left = style.padding + style.coverSize + style.coverTextGap;
    const int right = width() - style.padding - trailingWidth() - style.textTrailingGap;
    return QRect(left, style.padding, std::max(0, right - left), height() - 2 * style.padding);
}

void CommunitySummaryCard::paintEvent(QPaintEvent *)
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of a one-pixel pen on pixel centres, so the outline
    // stays sharp and is not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, style.radius, style.radius);
    painter.fillPath(outline, style.background);
    if (m_pressed)
        painter.fillPath(outline, style.pressed);
    painter.setPen(QPen(hasFocus() ? style.highlight : style.borderColor, style.border));
    painter.drawPath(outline);

    const QRect text = textRect();
    const QFontMetrics nameMetrics(style.name.font);
    const QFontMetrics descriptionMetrics(style.description.font);
    const QFontMetrics countMetrics(style.counts.font);
    const QStringList description
        = communityWrappedLines(descriptionText(), style.description.font, text.width(), style.descriptionMaxLines);
    const int blockHeight = nameMetrics.height() + style.lineGap
        + int(description.size()) * int(style.description.lineSpacing()) + style.lineGap + countMetrics.height();
    // The text block is centred in the card: a height of 100 and a block of 60 start it at 20. A
    // block too tall for that starts at the top padding instead of above it.
    int y = std::max(text.top(), (height() - blockHeight) / 2);

    // The name in runs, cut with an ellipsis where the room ends.
    painter.setFont(style.name.font);
    int x = text.left();
    for (const CommunityCardText::TitleRun &run : CommunityCardText::titleRuns(m_community.name, m_highlight)) {
        // QRect::right() is one less than left plus width, hence the 1: a rectangle from 10 with a
        // width of 100 has right() 109, and the first run gets a room of 100.
        const int room = text.right() + 1 - x;
        if (room <= 0)
            break;
        const QString shown = nameMetrics.elidedText(run.text, Qt::ElideRight, room);
        painter.setPen(run.highlighted ? style.highlight : style.name.color);
        painter.drawText(QRect(x, y, room, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        // Once a run is cut, the ellipsis ends the name; a later run drawn after it would look as
        // if it followed directly.
        if (shown != run.text)
            break;
        x += nameMetrics.horizontalAdvance(run.text);
    }
    y += nameMetrics.height() + style.lineGap;

    painter.setFont(style.description.font);
    painter.setPen(style.description.color);
    for (const QString &line : description) {
        painter.drawText(QRect(text.left(), y, text.width(), int(style.description.lineSpacing())),
            Qt::AlignLeft | Qt::AlignVCenter, line);
        y += int(style.description.lineSpacing());
    }
    y += style.lineGap;
    painter.setFont(style.counts.font);
    painter.setPen(style.counts.color);
    painter.drawText(QRect(text.left(), y, text.width(), countMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        countMetrics.elidedText(countsText(), Qt::ElideRight, text.width()));

    if (m_joined) {
        const QRectF chevron(width() - style.padding - style.chevronSize, (height() - style.chevronSize) / 2.0,
            style.chevronSize, style.chevronSize);
        NuvoIcons::paint(painter, NuvoIconShape::ChevronRight, chevron, style.chevron);
    }
}

void CommunitySummaryCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CommunitySummaryCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void CommunitySummaryCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is read and cleared in one step, so the pressed shade goes away even when the
    // release does not count as a tap.
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    // Letting go outside the card cancels the tap, as it does for an ordinary button.
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

void CommunitySummaryCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        // Returning here keeps the key from the base class, which would ignore the event and let
        // it pass on to the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void CommunitySummaryCard::relayout()
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    m_cover->move(style.padding, (height() - style.coverSize) / 2);
    const int joinWidth = communityJoinButtonWidth(style);
    m_join->setGeometry(width() - style.padding - joinWidth, (height() - style.joinHeight) / 2, joinWidth,
        style.joinHeight);
    // The ring is a child of the button, so its position is relative to the button, not the card:
    // a ring of 16 in a button 64 wide sits at 24.
    if (m_spinner)
        m_spinner->move((m_join->width() - m_spinner->width()) / 2, (m_join->height() - m_spinner->height()) / 2);
}

void CommunitySummaryCard::refreshJoinButton()
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    m_join->setVisible(!m_joined);
    // A running join disables the button even if joining is offered; m_joined plays no part here,
    // as it only hides the button.
    m_join->setEnabled(m_joinEnabled && !m_joining);
    m_join->setText(m_joining ? QString() : QStringLiteral("加入"));
    if (m_joining && !m_spinner) {
        m_spinner = new NuvoSpinner(style.joinSpinnerSize, style.joinSpinnerStroke, style.joinText, m_join);
        m_spinner->setObjectName(QStringLiteral("community-card-join-spinner"));
        m_spinner->resize(m_spinner->sizeHint());
        m_spinner->show();
    } else if (!m_joining && m_spinner) {
        // The QPointer becomes null by itself on deletion, so the next join sees no ring and makes
        // a new one.
        delete m_spinner;
    }
    // m_joined may have changed trailingWidth(), and with it the wrapping of the description and
    // the height of the card.
    updateGeometry();
    relayout();
    update();
}
