/*
 * Shows support questions as cards in two ways: as a widget with child labels, and as a row
 * painted by a delegate. Both start from MembershipSupportSummaryContent::of, which turns a
 * request into finished texts, and both draw the same chip, facts and button text. For rows,
 * itemData puts that content into the model, and sizeHint, paint and editorEvent read it back and
 * pass it to layoutFor. Because these three share that one geometry, the row height, the drawing
 * and the clickable area agree; change positions there and not in a single caller.
 */
#include "components/membership/membership_support_views.h"

#include "api/membership/membership_support_records.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"
#include "stores/paging/paged_items.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Space on each side of the chip's text, so it counts twice in the chip's width.
constexpr int kSupportChipPadding = 10;
constexpr int kSupportChipHeight = 24;
constexpr int kSupportRowGap = 8; // between painted cards
constexpr int kSupportButtonHeight = 32;
// Space on each side of the painted button's text, also counted twice.
constexpr int kSupportButtonInset = 14;

// Works on a copy of the accent colour. Alpha 28 of 255 is about 11 percent, so the surface under
// the chip shows through.
QColor supportChipTint()
{
    QColor tint = MembershipViewStyle::standard().accent;
    tint.setAlpha(28);
    return tint;
}

// Used for both measuring and painting the chip. A different font in either place would make the
// text miss its pill.
QFont supportChipFont()
{
    QFont font = MembershipViewStyle::standard().rowSubtitle.font;
    font.setWeight(QFont::DemiBold);
    return font;
}

// Shared by the widget's heading, the painted title and the title height in layoutFor.
QFont supportTitleFont()
{
    QFont font = MembershipViewStyle::standard().rowTitle.font;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont supportButtonFont()
{
    return MembershipViewStyle::standard().rowSubtitle.font;
}

// The content of a question's row; none for the list's other rows.
std::optional<MembershipSupportSummaryContent> supportContentAt(const QModelIndex &index)
{
    const QVariant value = index.data(MembershipSupportRequestDelegate::kContentRole);
    // Tests for the exact type first, since QVariant::value gives a default-built content on a
    // mismatch, and other rows would then be drawn as cards with blank texts.
    if (value.metaType() != QMetaType::fromType<MembershipSupportSummaryContent>())
        return std::nullopt;
    return value.value<MembershipSupportSummaryContent>();
}

// Keeps the text to a single line and ends it with an ellipsis when it is wider than the box. The
// widget card wraps long text instead, which a row cannot do because layoutFor reserves one line
// height per text.
void supportPaintLine(QPainter &painter, const QRect &box, const QString &text, const QFont &font, const QColor &color)
{
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace

QString membershipSupportStatusLabel(SupportStatus status)
{
    switch (status) {
    case SupportStatus::received:
        return QStringLiteral("已受理");
    case SupportStatus::processing:
        return QStringLiteral("处理中");
    case SupportStatus::needsInformation:
        return QStringLiteral("需要补充");
    case SupportStatus::replied:
        return QStringLiteral("已答复");
    case SupportStatus::closed:
        return QStringLiteral("已结束");
    }
    // Reached only by a value outside the named cases, such as a number cast to the enum. The
    // label is then empty.
    return {};
}

MembershipSupportStatus::MembershipSupportStatus(SupportStatus status, QWidget *parent)
    : MembershipSupportStatus(membershipSupportStatusLabel(status), parent)
{
}

// The text is fixed at construction, so the size is set once here and never needs updating.
MembershipSupportStatus::MembershipSupportStatus(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_text(label)
{
    setObjectName(QStringLiteral("membership-support-status"));
    setAccessibleName(m_text);
    setFixedSize(sizeFor(m_text));
}

QSize MembershipSupportStatus::sizeHint() const
{
    return sizeFor(m_text);
}

// Text 48 pixels wide gives a chip of 48 + 2 * 10 = 68 by 24. The widget and the painted row both
// size their chip here.
QSize MembershipSupportStatus::sizeFor(const QString &text)
{
    return { QFontMetrics(supportChipFont()).horizontalAdvance(text) + 2 * kSupportChipPadding, kSupportChipHeight };
}

// Draws on the caller's painter, so save and restore keep the font, pen and antialiasing from
// leaking into what the row paints next. A corner radius of half the height gives fully round
// ends, 12 for a height of 24.
void MembershipSupportStatus::paint(QPainter &painter, const QRect &rect, const QString &text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
    painter.fillPath(pill, supportChipTint());
    painter.setFont(supportChipFont());
    painter.setPen(MembershipViewStyle::standard().accent);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void MembershipSupportStatus::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_text);
}

// Dates are turned into text here, so both renderings and the equality test work on the finished
// strings.
MembershipSupportSummaryContent MembershipSupportSummaryContent::of(const SupportRequest &request)
{
    MembershipSupportSummaryContent content;
    content.requestId = request.requestId;
    content.statusLabel = membershipSupportStatusLabel(request.status);
    content.title = SupportWire::topicLabel(request.topic);
    content.orderId = request.orderId;
    content.receivedAt = membershipDate(request.receivedAt);
    content.updatedAt = membershipDate(request.updatedAt);
    return content;
}

// Gives three facts, or four with an order. layoutFor takes its number of boxes from this list and
// paint matches boxes to facts by index, so both must be given the same content.
QList<std::pair<QString, QString>> MembershipSupportSummaryContent::facts() const
{
    QList<std::pair<QString, QString>> facts;
    facts.append({ QStringLiteral("受理编号"), requestId });
    if (orderId)
        facts.append({ QStringLiteral("关联订单"), *orderId });
    facts.append({ QStringLiteral("受理时间"), receivedAt });
    facts.append({ QStringLiteral("更新于"), updatedAt });
    return facts;
}

// For a question without an order the result reads: title，status，受理编号：id，受理时间：time，更新于：time. It is
// built from facts(), so a fact added there is spoken too.
QString MembershipSupportSummaryContent::spokenText() const
{
    QStringList parts { title, statusLabel };
    for (const auto &[label, value] : facts())
        parts.append(label + QStringLiteral("：") + value);
    return parts.join(QStringLiteral("，"));
}

MembershipSupportRequestSummary::MembershipSupportRequestSummary(
    const MembershipSupportSummaryContent &content, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("membership-support-summary"));
    // Puts the request id on the widget as a dynamic property, readable from outside without an
    // accessor.
    setProperty("requestId", content.requestId);
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *column = new QWidget;
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(style.subtitleGap * 2);
    lines->addWidget(new MembershipSupportStatus(content.statusLabel, column), 0, Qt::AlignLeft);
    auto *heading = new NuvoLabel(content.title, column);
    heading->setObjectName(QStringLiteral("membership-support-summary-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(supportTitleFont());
    lines->addWidget(heading);
    for (const auto &[label, value] : content.facts())
        lines->addWidget(new MembershipFact(label, value, column));
    // The button exists only when there is something to open. The lambda holds its own copy of the
    // callback, so the caller's may go out of scope.
    if (onOpen) {
        auto *open = new QPushButton(kOpenText, column);
        open->setObjectName(QStringLiteral("membership-support-open"));
        open->setCursor(Qt::PointingHandCursor);
        connect(open, &QPushButton::clicked, this, [onOpen] { onOpen(); });
        lines->addWidget(open, 0, Qt::AlignLeft);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MembershipCard(column, false));
}

MembershipSupportRequestDelegate::MembershipSupportRequestDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QVariant MembershipSupportRequestDelegate::itemData(const QVariant &item, int role)
{
    // An item that holds no SupportRequest gives an empty variant for every role, which
    // supportContentAt later reads as a row not to be drawn.
    const SupportRequest *request = pagedValue<SupportRequest>(item);
    if (!request)
        return {};
    switch (role) {
    case kContentRole:
        // Content is built anew on each request and nothing is cached, so a row follows its item
        // without any invalidation.
        return QVariant::fromValue(MembershipSupportSummaryContent::of(*request));
    case Qt::DisplayRole:
        return SupportWire::topicLabel(request->topic);
    case Qt::AccessibleTextRole:
        return MembershipSupportSummaryContent::of(*request).spokenText();
    default:
        return {};
    }
}

// Stacks chip, title, facts and button from top to bottom, with y as the running top edge. Only
// the row's position and width count, because the card's bottom is set again at the end from the
// button. Heights come from font metrics and the number of facts, so a narrower row is not taller.
MembershipSupportRequestDelegate::Layout MembershipSupportRequestDelegate::layoutFor(
    const QRect &row, const MembershipSupportSummaryContent &content)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    Layout layout;
    layout.card = row.adjusted(0, 0, 0, -kSupportRowGap);
    const QRect inner = layout.card.adjusted(style.padding, style.padding, -style.padding, -style.padding);
    const QSize chip = MembershipSupportStatus::sizeFor(content.statusLabel);
    layout.chip = QRect(inner.topLeft(), chip);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a chip at top 16 and 24
    // high has bottom 39, and the next free row is 40.
    int y = layout.chip.bottom() + 1 + style.subtitleGap * 2;
    const int titleHeight = QFontMetrics(supportTitleFont()).height();
    layout.title = QRect(inner.x(), y, inner.width(), titleHeight);
    y += titleHeight;
    const int labelHeight = QFontMetrics(style.rowSubtitle.font).height();
    const int valueHeight = QFontMetrics(style.rowTitle.font).height();
    const qsizetype facts = content.facts().size();
    for (qsizetype i = 0; i < facts; ++i) {
        // The wide gap separates one fact from what stands above it, while the single gap below
        // keeps a label close to its value.
        y += style.subtitleGap * 2;
        layout.factLabels.append(QRect(inner.x(), y, inner.width(), labelHeight));
        y += labelHeight + style.subtitleGap;
        layout.factValues.append(QRect(inner.x(), y, inner.width(), valueHeight));
        y += valueHeight;
    }
    y += style.subtitleGap * 2;
    const int buttonWidth
        = QFontMetrics(supportButtonFont()).horizontalAdvance(MembershipSupportRequestSummary::kOpenText) + 2 * kSupportButtonInset;
    // The button is cut to the inner width on a very narrow row, so it cannot run over the card's
    // padding.
    layout.button = QRect(inner.x(), y, std::min(buttonWidth, inner.width()), kSupportButtonHeight);
    // Replaces the provisional bottom taken from the row. The top stays put, so the card grows or
    // shrinks to fit its content.
    layout.card.setBottom(layout.button.bottom() + style.padding);
    return layout;
}

QSize MembershipSupportRequestDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<MembershipSupportSummaryContent> content = supportContentAt(index);
    // Only questions are drawn: the screen shows its own loading, empty and paging controls.
    if (!content)
        return { option.rect.width(), 0 };
    // A view may ask before it has given the option a width, and 390 stands in then. The guess
    // does not affect the height, since no text wraps.
    const int width = option.rect.width() > 0 ? option.rect.width() : 390;
    // The height of 10000 is only a placeholder, as layoutFor works out the real bottom itself.
    const Layout layout = layoutFor(QRect(0, 0, width, 10000), *content);
    // With a card bottom of 315 the row is 315 + 1 + 8 = 324 high: the card's 316 pixels and the
    // gap to the next card.
    return { width, layout.card.bottom() + 1 + kSupportRowGap };
}

void MembershipSupportRequestDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<MembershipSupportSummaryContent> shown = supportContentAt(index);
    if (!shown)
        return;
    const MembershipSupportSummaryContent &content = *shown;
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const Layout layout = layoutFor(option.rect, content);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the path moves in by half the border width. A border of 1
    // moves it by 0.5 and the whole stroke stays inside the card.
    const qreal inset = style.borderWidth / 2.0;
    QPainterPath card;
    card.addRoundedRect(QRectF(layout.card).adjusted(inset, inset, -inset, -inset), style.radius, style.radius);
    painter->fillPath(card, style.surface);
    painter->setPen(QPen(style.border, style.borderWidth));
    painter->drawPath(card);
    MembershipSupportStatus::paint(*painter, layout.chip, content.statusLabel);
    supportPaintLine(*painter, layout.title, content.title, supportTitleFont(), style.rowTitle.color);
    const QList<std::pair<QString, QString>> facts = content.facts();
    // The label and value boxes have the same indexes as the facts, because layoutFor adds one of
    // each per fact.
    for (qsizetype i = 0; i < facts.size(); ++i) {
        supportPaintLine(*painter, layout.factLabels.at(i), facts.at(i).first, style.rowSubtitle.font, style.rowSubtitle.color);
        supportPaintLine(*painter, layout.factValues.at(i), facts.at(i).second, style.rowTitle.font, style.rowTitle.color);
    }
    QPainterPath button;
    button.addRoundedRect(QRectF(layout.button).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // This pen also colours the button's text below, so outline and text share the accent colour.
    painter->setPen(QPen(style.accent, 1));
    painter->drawPath(button);
    painter->setFont(supportButtonFont());
    painter->drawText(layout.button, Qt::AlignCenter | Qt::TextSingleLine, MembershipSupportRequestSummary::kOpenText);
    // The view uses one painter for several rows, so the state saved above must be put back before
    // returning.
    painter->restore();
}

// Nothing here is a real button: the click is tested against the rectangle that paint drew, worked
// out again from the same row rectangle and content.
bool MembershipSupportRequestDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Other events keep the base class's handling. The cast below depends on this test, as only a
    // mouse event may be read as QMouseEvent.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const std::optional<MembershipSupportSummaryContent> content = supportContentAt(index);
    if (mouse->button() != Qt::LeftButton || !content)
        return false;
    const Layout layout = layoutFor(option.rect, *content);
    // A release elsewhere on the card returns false, which leaves the event unhandled, so only the
    // button opens the question.
    if (!layout.button.contains(mouse->position().toPoint()))
        return false;
    // Sends the id alone, so a receiver needs neither the index nor the model to find the
    // question.
    Q_EMIT openRequested(content->requestId);
    return true;
}
