/*
 * Supplies the building blocks of a staff screen: labels, icons and dividers made by free
 * functions, widgets that paint themselves, and a card that stacks rows. The tappable base turns a
 * click or key into tapped(), and the count cell and the tile inherit that and add measuring and
 * painting. Those two read the shared style anew in sizeHint and in paintEvent, so fonts and gaps
 * must be changed in both places together. The clamped text instead copies its font and colour
 * when constructed. The section relies on the vertical layout installed by its constructor for
 * everything appended later.
 */
#include "components/companion/companion_provider_workbench_views.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int kWorkbenchLinkIcon = 22;
constexpr int kWorkbenchTileIcon = 24;
constexpr int kWorkbenchCountPixels = 22;

// Qt reports the main Return key and the keypad's Enter as two different keys, so both are tested.
bool workbenchActivates(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QFont workbenchFont(const QFont &base, int pixels, QFont::Weight weight)
{
    // Changes a copy, which leaves the shared style's font as it is.
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

// The label is created without a parent, so it belongs to the caller until a layout or parent
// widget takes it.
NuvoLabel *companionProviderText(const QString &text, const NuvoTextStyle &style, const QString &key)
{
    auto *label = new NuvoLabel(text);
    // QLabel's default format guesses, and would render a text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font);
    // Starts from the label's own palette so that only the text colour changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QWidget *companionProviderIcon(NuvoIconShape shape, int size)
{
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::icon(shape, CompanionStyle::standard().icon, size).pixmap(size, size));
    icon->setFixedSize(size, size);
    // Lets clicks fall through to the widget beneath, so a row can still be tapped on its icon.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

QWidget *companionProviderDivider()
{
    auto *divider = new QWidget;
    divider->setObjectName(QStringLiteral("companion-provider-divider"));
    divider->setFixedHeight(1);
    // A plain child widget paints no background by itself; this makes Qt fill it with the Window
    // colour set below, which is the whole visible line.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, CompanionStyle::standard().surfaceBorder);
    divider->setPalette(palette);
    return divider;
}

CompanionProviderTappable::CompanionProviderTappable(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Accepts focus by Tab as well as by click, without which the key handler would not be reached
    // from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
}

// Qt sends the release to the widget that was pressed even when the pointer has left it, so the
// rect test lets the user cancel a tap by dragging away.
void CompanionProviderTappable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void CompanionProviderTappable::keyPressEvent(QKeyEvent *event)
{
    if (workbenchActivates(event)) {
        Q_EMIT tapped();
        return;
    }
    // The base class ignores the event, which passes other keys on to the parent.
    QWidget::keyPressEvent(event);
}

// A maxLines below 1 is raised to 1. With 0, the test for the last line in linesAt would compare
// the size with -1, never match, and leave the text unlimited.
CompanionProviderClampedText::CompanionProviderClampedText(
    QString text, const NuvoTextStyle &style, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(style.font)
    , m_color(style.color)
    , m_maxLines(qMax(1, maxLines))
{
    // The accessible name carries the full text, even where the painted one is cut.
    setAccessibleName(m_text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Wraps the text line by line with QTextLayout. With a limit of 2, the first pass appends the
// first wrapped line; the second finds one line stored, appends everything from its own start cut
// to the width, and stops. Measuring and painting both call this, so the height asked for matches
// the lines drawn.
QStringList CompanionProviderClampedText::linesAt(int width) const
{
    QStringList lines;
    // Nothing fits in a width of zero or less, so the result is empty and the height becomes 0.
    if (width <= 0)
        return lines;
    const QFontMetrics metrics(m_font);
    QTextLayout layout(m_text, m_font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // For the rest of the text, simplified() turns line breaks and runs of spaces into single
        // spaces so it can be drawn as one line. The ellipsis appears only when that rest is wider
        // than the width.
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest, cut to the width.
            lines.append(metrics.elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        // The line's start and length index into m_text; trimming drops the space left at the wrap
        // point.
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Uses the same line spacing that paintEvent steps by: two lines at a spacing of 20 give 40.
int CompanionProviderClampedText::heightForWidth(int width) const
{
    return int(linesAt(width).size()) * QFontMetrics(m_font).lineSpacing();
}

QSize CompanionProviderClampedText::sizeHint() const
{
    // Asks for the whole text on one line, but at least 120: a text 300 wide hints 300, one 50
    // wide hints 120.
    const int width = qMax(120, QFontMetrics(m_font).horizontalAdvance(m_text));
    return { width, heightForWidth(width) };
}

// Lets a layout squeeze the text far below its hint; wrapping and cutting then take over.
QSize CompanionProviderClampedText::minimumSizeHint() const
{
    return { 60, QFontMetrics(m_font).lineSpacing() };
}

void CompanionProviderClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    const int spacing = QFontMetrics(m_font).lineSpacing();
    int y = 0;
    // The lines are worked out again at the current width on each paint, so a resize needs no
    // cached state to be cleared.
    for (const QString &line : linesAt(width())) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

CompanionProviderShield::CompanionProviderShield(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Every point is a fraction of the widget or of the box inside it, so the drawing scales with the
// size given to the constructor.
void CompanionProviderShield::paintEvent(QPaintEvent *)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margins leave room for the stroke, which spreads to both sides of the path. At a size of
    // 100 the box runs from x 14 to 86 and from y 8 to 94.
    const QRectF box = QRectF(rect()).adjusted(width() * 0.14, height() * 0.08, -width() * 0.14, -height() * 0.06);
    QPainterPath shield;
    shield.moveTo(box.center().x(), box.top());
    shield.lineTo(box.right(), box.top() + box.height() * 0.18);
    // The two curves mirror each other about the centre: one runs from the right shoulder to the
    // bottom tip, the other from the tip up to the left shoulder. A change to one needs the same
    // change in the other.
    shield.cubicTo(box.right(), box.top() + box.height() * 0.62, box.center().x() + box.width() * 0.2, box.bottom() - box.height() * 0.08,
        box.center().x(), box.bottom());
    shield.cubicTo(box.center().x() - box.width() * 0.2, box.bottom() - box.height() * 0.08, box.left(), box.top() + box.height() * 0.62,
        box.left(), box.top() + box.height() * 0.18);
    shield.closeSubpath();
    QColor fill = style.accent;
    fill.setAlphaF(0.14f);
    // The stroke grows with the size but not below 1.5: a width of 36 gives 2, and widths under 27
    // stay at 1.5.
    painter.setPen(QPen(style.accent, qMax(1.5, width() / 18.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(shield);
    QPainterPath check;
    check.moveTo(box.left() + box.width() * 0.3, box.top() + box.height() * 0.5);
    check.lineTo(box.left() + box.width() * 0.45, box.top() + box.height() * 0.65);
    check.lineTo(box.left() + box.width() * 0.72, box.top() + box.height() * 0.36);
    // QPainter fills an open path as if it were closed, so with the brush left on the check would
    // show a tinted triangle. The pen is kept from the shield.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
}

CompanionProviderCountCell::CompanionProviderCountCell(QString number, QString label, QWidget *parent)
    : CompanionProviderTappable(parent)
    , m_number(std::move(number))
    , m_label(std::move(label))
{
    // The texts are painted rather than held in child labels, so assistive tools get them from
    // this name.
    setAccessibleName(m_label + QLatin1Char(' ') + m_number);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The gap of 4 between the two texts must match the one in paintEvent. Text heights of 26 and 16
// hint 26 + 4 + 16 + 12 = 58.
QSize CompanionProviderCountCell::sizeHint() const
{
    const CompanionStyle &style = CompanionStyle::standard();
    const QFontMetrics number(workbenchFont(style.cardAmount.font, kWorkbenchCountPixels, QFont::Bold));
    const QFontMetrics label(style.cardLine.font);
    return { qMax(number.horizontalAdvance(m_number), label.horizontalAdvance(m_label)) + 8,
        number.height() + 4 + label.height() + 12 };
}

void CompanionProviderCountCell::paintEvent(QPaintEvent *)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont numberFont = workbenchFont(style.cardAmount.font, kWorkbenchCountPixels, QFont::Bold);
    const QFontMetrics number(numberFont);
    const QFontMetrics label(style.cardLine.font);
    // Centres the two texts as one block: with heights 26 and 16 in a cell 58 high, the top is (58
    // - 26 - 4 - 16) / 2 = 6.
    const int top = (height() - number.height() - 4 - label.height()) / 2;
    painter.setFont(numberFont);
    painter.setPen(style.cardTitle.color);
    painter.drawText(QRect(0, top, width(), number.height()), Qt::AlignCenter, m_number);
    painter.setFont(style.cardLine.font);
    painter.setPen(style.cardLine.color);
    painter.drawText(QRect(0, top + number.height() + 4, width(), label.height()), Qt::AlignCenter,
        label.elidedText(m_label, Qt::ElideRight, width()));
}

CompanionProviderTile::CompanionProviderTile(NuvoIconShape icon, QString title, QString caption, QWidget *parent)
    : CompanionProviderTappable(parent)
    , m_icon(icon)
    , m_title(std::move(title))
    , m_caption(std::move(caption))
{
    setAccessibleName(m_title);
    setAccessibleDescription(m_caption);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CompanionProviderTile::sizeHint() const
{
    const CompanionStyle &style = CompanionStyle::standard();
    const QFontMetrics title(style.cardTitle.font);
    const QFontMetrics caption(style.cardLine.font);
    // The wider of the two texts decides the width, since they are stacked to the right of the
    // icon.
    const int text = qMax(title.horizontalAdvance(m_title), caption.horizontalAdvance(m_caption));
    return { style.panelPadding * 2 + kWorkbenchTileIcon + 10 + text,
        style.panelPadding * 2 + qMax(kWorkbenchTileIcon, title.height() + 2 + caption.height()) };
}

// Lets the tile shrink to 120 wide, where paintEvent cuts the texts. The height stays that of the
// hint because neither text wraps.
QSize CompanionProviderTile::minimumSizeHint() const
{
    return { 120, sizeHint().height() };
}

void CompanionProviderTile::paintEvent(QPaintEvent *)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border colour is the tile's only sign of keyboard focus.
    painter.setPen(QPen(hasFocus() ? style.accent : style.surfaceBorder, 1));
    painter.setBrush(style.surface);
    // The half-pixel inset puts the 1-pixel pen on pixel centres, which keeps the border crisp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.panelRadius, style.panelRadius);
    const int padding = style.panelPadding;
    const QRect icon(padding, (height() - kWorkbenchTileIcon) / 2, kWorkbenchTileIcon, kWorkbenchTileIcon);
    NuvoIcons::paint(painter, m_icon, QRectF(icon), style.icon);
    const QFontMetrics title(style.cardTitle.font);
    const QFontMetrics caption(style.cardLine.font);
    // QRect::right() is one less than the true edge, hence the + 1 before the gap of 10. With a
    // padding of 16 the icon's right() is 39 and the text starts at 50.
    const int left = icon.right() + 1 + 10;
    // A tile narrower than its icon and paddings would otherwise give a negative text width.
    const int textWidth = qMax(0, width() - left - padding);
    const int top = (height() - title.height() - 2 - caption.height()) / 2;
    painter.setFont(style.cardTitle.font);
    painter.setPen(style.cardTitle.color);
    painter.drawText(QRect(left, top, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
        title.elidedText(m_title, Qt::ElideRight, textWidth));
    painter.setFont(style.cardLine.font);
    painter.setPen(style.cardLine.color);
    painter.drawText(QRect(left, top + title.height() + 2, textWidth, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
        caption.elidedText(m_caption, Qt::ElideRight, textWidth));
}

CompanionProviderSection::CompanionProviderSection(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    const int inset = CompanionStyle::standard().surfaceContentInset;
    // Only top and bottom are inset, so rows and dividers reach the sides; the link rows bring
    // their own horizontal inset.
    column->setContentsMargins(0, inset, 0, inset);
    column->setSpacing(0);
}

QWidget *CompanionProviderSection::addLink(CompanionProviderLink link)
{
    // The unchecked cast holds because the constructor installs a QVBoxLayout; a different layout
    // there would break it.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The count includes widgets from addView, so a link, a view and another link give row, view,
    // divider, row.
    if (column->count() > 0)
        column->addWidget(companionProviderDivider());
    MineSettingRowOptions options;
    options.title = link.title;
    options.leading = companionProviderIcon(link.icon, kWorkbenchLinkIcon);
    options.onTap = std::move(link.onTap);
    options.compact = true;
    options.horizontalInset = 16;
    options.minHeight = 44;
    options.key = link.key;
    // A trailing widget takes the chevron's place, so a row does not show both.
    if (link.trailing) {
        options.trailing = link.trailing;
        options.showChevron = false;
    }
    auto *row = new MineSettingRow(std::move(options));
    column->addWidget(row);
    return row;
}

void CompanionProviderSection::addView(QWidget *view)
{
    // Adding the view to the layout also makes it a child of the section, which then deletes it
    // with itself.
    layout()->addWidget(view);
}

void CompanionProviderSection::paintEvent(QPaintEvent *)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.surfaceBorder, 1));
    painter.setBrush(style.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.surfaceRadius, style.surfaceRadius);
}
