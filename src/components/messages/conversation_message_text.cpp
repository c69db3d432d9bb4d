/*
 * Turns a message's text into one laid-out paragraph with styled links and mention chips, then
 * paints it and answers hit tests on it. Content passes through three stages: setContent()
 * validates mentions and finds links, buildSpans() writes the displayed string and its formats,
 * and layout() breaks that into lines. Setters just mark the later stages dirty, and layout() must
 * run again before painting or hit testing gives anything. Source offsets and displayed offsets
 * differ, so each link and mention also has a range in the displayed string.
 */
#include "components/messages/conversation_message_text.h"

#include "components/common/nuvo_wrapped_text.h"
#include "models/im/im_message.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Keeps a mention chip on one line: no break opportunity between its characters.
constexpr char16_t kMessageTextWordJoiner = 0x2060;

// The order in which buildSpans() adds these kinds also settles ties: at the same start, collapsed
// wins over mention and mention over link.
enum class MessageTextSegmentKind { Collapsed, Mention, Link };

// A half-open range [start, end) of the source text that is not copied as plain text. The index
// points into links or mentions; the collapsed range has no entry there and keeps -1.
struct MessageTextSegment {
    qint64 start = 0;
    qint64 end = 0;
    MessageTextSegmentKind kind = MessageTextSegmentKind::Collapsed;
    int index = -1;
};

// A range of the laid-out paragraph; start -1 when the range is not drawn.
struct MessageTextParagraphRange {
    int start = -1;
    int length = 0;
};

// Plain text of the paragraph: every kind of line end becomes one line separator, which QTextLayout breaks at.
QString paragraphPlainText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // CR LF counts as one line end, so "a", CR, LF, "b" is four characters in and three
            // out. This is one reason why source offsets cannot be used in the displayed string.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out.append(QChar::LineSeparator);
        } else if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) {
            out.append(QChar::LineSeparator);
        } else {
            out.append(c);
        }
    }
    return out;
}

// Puts a joiner before each character of the name: "Al" becomes "@", joiner, "A", joiner, "l",
// five units in all. Line ends inside a name turn into spaces, as they would otherwise break the
// chip over two lines. An empty name leaves a bare "@".
QString mentionChipText(const QString &name)
{
    QString chip = QStringLiteral("@");
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar c = name.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
        // No joiner inside a surrogate pair.
        if (!c.isLowSurrogate())
            chip.append(QChar(kMessageTextWordJoiner));
        chip.append(c);
    }
    return chip;
}

} // namespace

struct ConversationMessageText::Private {
    // Content, as last given.
    QString text;
    // Kept as received, so that setContent() can compare it with the next list; the filtered and
    // sorted copy is in mentions.
    QList<ImMentionEntity> givenMentions;
    bool isTextMessage = false;
    // Source offsets of the link that is left out of the displayed text.
    std::optional<std::pair<qint64, qint64>> collapsedRange;
    bool hasContent = false;

    // Prepared with the content.
    QList<ChatMessageLink> links;
    QList<ImMentionEntity> mentions;

    ConversationMessageTextStyle style = ConversationMessageTextStyle::forBubble(false);
    std::optional<qint64> currentUserId;
    MentionNameResolver resolver;

    // Rebuilt from the above when dirty.
    bool spansDirty = true;
    QStringList mentionNames; // as resolved for the spans
    QString displayText;
    // Parallel to links, as mentionRanges is to mentions, but in positions of displayText. An
    // entry that was skipped keeps start -1.
    QList<MessageTextParagraphRange> linkRanges;
    QList<MessageTextParagraphRange> mentionRanges;
    QTextLayout layout;
    bool layoutDirty = true;
    bool laidOut = false;
    // The width after layout() has clamped it, which decides whether the cached size can be
    // reused.
    qreal laidOutWidth = -1;
    QSizeF size;

    void prepareLinks();
    [[nodiscard]] QStringList resolveMentionNames() const;
    void buildSpans();
    [[nodiscard]] QList<QRectF> boxesOf(const MessageTextParagraphRange &range) const;
    void paintUnderlines(QPainter *painter, const QPointF &topLeft, const MessageTextParagraphRange &range) const;
};

// Mentions come first because links are checked against them. A link survives if it is not the
// collapsed one and touches no mention: with a mention at offset 5, length 3, a link starting at 8
// stays, while one starting at 7 is dropped.
void ConversationMessageText::Private::prepareLinks()
{
    mentions = validMentions(text.size(), givenMentions);
    links.clear();
    if (!isTextMessage)
        return;
    const QList<ChatMessageLink> parsed = parseChatMessageLinks(text);
    for (const ChatMessageLink &link : parsed) {
        if (collapsedRange && link.start == collapsedRange->first && link.end == collapsedRange->second)
            continue;
        const bool overlapsMention = std::any_of(mentions.cbegin(), mentions.cend(), [&](const ImMentionEntity &m) {
            return link.start < m.offset + m.length && m.offset < link.end;
        });
        if (!overlapsMention)
            links.append(link);
    }
}

QStringList ConversationMessageText::Private::resolveMentionNames() const
{
    QStringList names;
    names.reserve(mentions.size());
    for (const ImMentionEntity &mention : mentions)
        names.append(resolver ? resolver(mention) : mention.displayName);
    return names;
}

// Walks the source once, copying plain text between segments and replacing each segment with its
// displayed form. For "hi @Bo!" with a mention at offset 3, length 3, resolved to "Bob", it copies
// "hi ", appends a chip of 7 units as range {3, 7}, moves the cursor to 6 and copies "!".
void ConversationMessageText::Private::buildSpans()
{
    mentionNames = resolveMentionNames();
    QList<MessageTextSegment> segments;
    // Checked here because setContent() stores the range as given; one that is empty, reversed or
    // outside the text is ignored, and the whole text is shown.
    if (collapsedRange && collapsedRange->first >= 0 && collapsedRange->first < collapsedRange->second
        && collapsedRange->second <= text.size())
        segments.append({ collapsedRange->first, collapsedRange->second, MessageTextSegmentKind::Collapsed, -1 });
    for (int i = 0; i < mentions.size(); ++i)
        segments.append({ mentions[i].offset, mentions[i].offset + mentions[i].length, MessageTextSegmentKind::Mention, i });
    for (int i = 0; i < links.size(); ++i)
        segments.append({ links[i].start, links[i].end, MessageTextSegmentKind::Link, i });
    // Stable, so segments with the same start stay in the order they were added.
    std::stable_sort(segments.begin(), segments.end(),
        [](const MessageTextSegment &a, const MessageTextSegment &b) { return a.start < b.start; });

    displayText.clear();
    // Sized up front with start -1, so an entry the loop skips reads as not drawn.
    linkRanges = QList<MessageTextParagraphRange>(links.size());
    mentionRanges = QList<MessageTextParagraphRange>(mentions.size());
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat linkFormat;
    linkFormat.setForeground(style.link);
    QTextCharFormat mentionFormat;
    // Takes over just the properties set explicitly in the mention font; the others still come
    // from the layout's base font.
    mentionFormat.setFont(style.mentionFont, QTextCharFormat::FontPropertiesSpecifiedOnly);
    mentionFormat.setForeground(style.mention);

    qint64 cursor = 0;
    for (const MessageTextSegment &segment : std::as_const(segments)) {
        if (segment.start < cursor)
            continue; // overlaps a range already drawn (a mention inside the collapsed link)
        if (cursor < segment.start)
            displayText += paragraphPlainText(QStringView(text).mid(cursor, segment.start - cursor));
        // Taken after the plain text is appended and before the segment is, so it is where the
        // segment begins in the displayed string.
        const int paragraphStart = int(displayText.size());
        if (segment.kind == MessageTextSegmentKind::Mention) {
            displayText += mentionChipText(mentionNames[segment.index]);
            const int length = int(displayText.size()) - paragraphStart;
            mentionRanges[segment.index] = { paragraphStart, length };
            formats.append({ paragraphStart, length, mentionFormat });
        } else if (segment.kind == MessageTextSegmentKind::Link) {
            displayText += links[segment.index].text;
            const int length = int(displayText.size()) - paragraphStart;
            linkRanges[segment.index] = { paragraphStart, length };
            formats.append({ paragraphStart, length, linkFormat });
        }
        // Moves on for a collapsed segment too, which has no branch above: its source text is
        // skipped and nothing takes its place.
        cursor = segment.end;
    }
    if (cursor < text.size())
        displayText += paragraphPlainText(QStringView(text).mid(cursor));

    // The old lines belong to the old string. Clearing laidOut below keeps boxesOf() from reading
    // lines until layout() has made new ones.
    layout.clearLayout();
    layout.setText(displayText);
    layout.setFont(style.font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.setFormats(formats);
    spansDirty = false;
    layoutDirty = true;
    laidOut = false;
}

QList<QRectF> ConversationMessageText::Private::boxesOf(const MessageTextParagraphRange &range) const
{
    QList<QRectF> boxes;
    if (!laidOut || range.start < 0 || range.length <= 0)
        return boxes;
    const int end = range.start + range.length;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int from = std::max(range.start, line.textStart());
        const int to = std::min(end, line.textStart() + line.textLength());
        if (from >= to)
            continue;
        const qreal x1 = line.cursorToX(from);
        const qreal x2 = line.cursorToX(to);
        // In right-to-left text the end can lie left of the start, hence the minimum and the
        // absolute width.
        boxes.append(QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height()));
    }
    return boxes;
}

// Draws the underline by hand, since the link format sets only a colour; this way the style
// decides the thickness. It relies on paint() having checked that the layout is current.
void ConversationMessageText::Private::paintUnderlines(
    QPainter *painter, const QPointF &topLeft, const MessageTextParagraphRange &range) const
{
    if (range.start < 0)
        return;
    const QFontMetricsF metrics(style.font);
    QPen pen(style.link);
    pen.setWidthF(style.underlineThickness);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    const int end = range.start + range.length;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int from = std::max(range.start, line.textStart());
        const int to = std::min(end, line.textStart() + line.textLength());
        if (from >= to)
            continue;
        const qreal x1 = line.cursorToX(from);
        const qreal x2 = line.cursorToX(to);
        // Measured from the line's own baseline, so a line made taller by a fallback font still
        // has its underline right below the text.
        const qreal y = line.y() + line.ascent() + metrics.underlinePos();
        painter->drawLine(topLeft + QPointF(std::min(x1, x2), y), topLeft + QPointF(std::max(x1, x2), y));
    }
}

ConversationMessageText::ConversationMessageText()
    : d(std::make_unique<Private>())
{
}

// Destructor and moves are defined here, where Private is a complete type, as unique_ptr needs. A
// moved-from object holds no Private and may only be destroyed or assigned to.
ConversationMessageText::~ConversationMessageText() = default;
ConversationMessageText::ConversationMessageText(ConversationMessageText &&other) noexcept = default;
ConversationMessageText &ConversationMessageText::operator=(ConversationMessageText &&other) noexcept = default;

// Returns whether anything changed; equal content keeps the existing layout. The collapsed link is
// compared by its range alone, so different text over the same range counts as unchanged.
bool ConversationMessageText::setContent(const QString &text, const QList<ImMentionEntity> &mentions,
    bool isTextMessage, const std::optional<ChatMessageLink> &collapsedLink)
{
    std::optional<std::pair<qint64, qint64>> collapsedRange;
    if (collapsedLink)
        collapsedRange = std::pair(collapsedLink->start, collapsedLink->end);
    // hasContent lets the first call through even when its content equals the empty defaults.
    if (d->hasContent && d->text == text && d->givenMentions == mentions && d->isTextMessage == isTextMessage
        && d->collapsedRange == collapsedRange)
        return false;
    d->text = text;
    d->givenMentions = mentions;
    d->isTextMessage = isTextMessage;
    d->collapsedRange = collapsedRange;
    d->hasContent = true;
    d->prepareLinks();
    d->spansDirty = true;
    return true;
}

bool ConversationMessageText::setMessage(const ImMessage &message, const std::optional<ChatMessageLink> &collapsedLink)
{
    return setContent(message.text, message.mentions, message.kind == ImMessageKind::Text, collapsedLink);
}

// Links and mentions do not depend on the style, so they stay, but fonts and colours are baked
// into the formats and need new spans.
void ConversationMessageText::setStyle(const ConversationMessageTextStyle &style)
{
    if (d->style == style)
        return;
    d->style = style;
    d->spansDirty = true;
}

void ConversationMessageText::setCurrentUserId(std::optional<qint64> userId)
{
    d->currentUserId = userId; // only the paint reads it
}

// Two resolvers cannot be compared, so a new one forces a rebuild whenever there are mentions. An
// empty resolver falls back to each mention's displayName.
void ConversationMessageText::setMentionNameResolver(MentionNameResolver resolver)
{
    d->resolver = std::move(resolver);
    if (!d->mentions.isEmpty())
        d->spansDirty = true;
}

void ConversationMessageText::invalidateMentionNames()
{
    if (!d->mentions.isEmpty())
        d->spansDirty = true;
}

const QList<ChatMessageLink> &ConversationMessageText::links() const
{
    return d->links;
}

const QList<ImMentionEntity> &ConversationMessageText::mentions() const
{
    return d->mentions;
}

// May rebuild the spans, which drops the current lines; layout() must then run again before the
// next paint.
QString ConversationMessageText::displayText() const
{
    if (d->spansDirty)
        d->buildSpans();
    return d->displayText;
}

// Asks the resolver for each mention's name on every call while the spans are clean, even when the
// cached size is returned in the end, so the resolver should be cheap.
QSizeF ConversationMessageText::layout(qreal width)
{
    // Names change behind the resolver (a new remark); only a changed name costs a new layout.
    if (!d->spansDirty && d->resolver && !d->mentions.isEmpty() && d->resolveMentionNames() != d->mentionNames)
        d->spansDirty = true;
    if (d->spansDirty)
        d->buildSpans();
    width = std::max<qreal>(width, 1);
    if (d->laidOut && !d->layoutDirty && qFuzzyCompare(d->laidOutWidth, width))
        return d->size;
    const qreal spacing = d->style.lineSpacing();
    qreal y = 0;
    qreal widest = 0;
    d->layout.beginLayout();
    for (QTextLine line = d->layout.createLine(); line.isValid(); line = d->layout.createLine()) {
        // Setting the width is what fills the line with text; its height and natural width mean
        // nothing before this.
        line.setLineWidth(width);
        // The glyphs sit in the middle of the line box; a taller fallback font (emoji) widens its own line only.
        const qreal advance = std::max(spacing, line.height());
        // With a spacing of 20, a 16-px line moves down by 2 and takes up 20; a 24-px line gets no
        // offset and takes up 24.
        line.setPosition(QPointF(0, y + (advance - line.height()) / 2));
        widest = std::max(widest, line.naturalTextWidth());
        y += advance;
    }
    d->layout.endLayout();
    d->laidOut = true;
    d->layoutDirty = false;
    d->laidOutWidth = width;
    // Rounded up so that no part of a pixel is cut off: 83.2 by 40 becomes 84 by 40.
    d->size = QSizeF(std::ceil(std::min(widest, width)), std::ceil(y));
    return d->size;
}

// Unlike isLaidOut(), this still gives the previous size after a setter has marked the spans
// dirty, until they are rebuilt.
QSizeF ConversationMessageText::size() const
{
    return d->laidOut ? d->size : QSizeF();
}

// Guards painting, hit tests and boxes. After setContent() the new links and mentions are in place
// while the ranges still describe the old ones, so using an index from one list in the other would
// be wrong until the rebuild.
bool ConversationMessageText::isLaidOut() const
{
    return d->laidOut && !d->spansDirty;
}

// Fills go first so that the glyphs stay readable on top of them, then the text, then the
// underlines. Nothing is painted while a rebuild is pending.
void ConversationMessageText::paint(
    QPainter *painter, const QPointF &topLeft, const ConversationMessageTextPaintState &state) const
{
    if (!painter || !isLaidOut())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    if (d->currentUserId) {
        painter->setBrush(d->style.selfMentionHighlight);
        for (int i = 0; i < d->mentions.size(); ++i) {
            if (d->mentions[i].userId != *d->currentUserId)
                continue;
            for (const QRectF &box : d->boxesOf(d->mentionRanges[i]))
                painter->drawRoundedRect(box.translated(topLeft), d->style.highlightRadius, d->style.highlightRadius);
        }
    }
    const auto fillLink = [&](int index, const QColor &color) {
        // An index outside the list fills nothing, so the state can name no link at all.
        if (index < 0 || index >= d->linkRanges.size())
            return;
        painter->setBrush(color);
        for (const QRectF &box : d->boxesOf(d->linkRanges[index]))
            painter->drawRoundedRect(box.translated(topLeft), d->style.highlightRadius, d->style.highlightRadius);
    };
    fillLink(state.focusedLink, d->style.linkFocusBackground);
    // Drawn after the focus fill, so a link that is both focused and pressed shows the pressed
    // colour on top.
    fillLink(state.pressedLink, d->style.linkPressedBackground);

    // The pen was off for the fills; QTextLayout uses it for text without a colour of its own.
    painter->setPen(d->style.text);
    d->layout.draw(painter, topLeft);
    for (const MessageTextParagraphRange &range : std::as_const(d->linkRanges))
        d->paintUnderlines(painter, topLeft, range);
    painter->restore();
}

// The point is relative to the top left that was passed to paint(), not to the widget. The index
// in the result refers to links() or mentions(), depending on the kind.
std::optional<ConversationMessageTextHit> ConversationMessageText::hitTest(const QPointF &point) const
{
    if (!isLaidOut())
        return std::nullopt;
    if (const std::optional<int> link = linkAt(point))
        return ConversationMessageTextHit { ConversationMessageTextHit::Kind::Link, *link };
    for (int i = 0; i < d->mentionRanges.size(); ++i) {
        const QList<QRectF> boxes = d->boxesOf(d->mentionRanges[i]);
        if (std::any_of(boxes.cbegin(), boxes.cend(), [&](const QRectF &box) { return box.contains(point); }))
            return ConversationMessageTextHit { ConversationMessageTextHit::Kind::Mention, i };
    }
    return std::nullopt;
}

std::optional<int> ConversationMessageText::linkAt(const QPointF &point) const
{
    if (!isLaidOut())
        return std::nullopt;
    // Tests each box separately, so the empty space beside a link that wraps onto a second line is
    // not a hit.
    for (int i = 0; i < d->linkRanges.size(); ++i) {
        const QList<QRectF> boxes = d->boxesOf(d->linkRanges[i]);
        if (std::any_of(boxes.cbegin(), boxes.cend(), [&](const QRectF &box) { return box.contains(point); }))
            return i;
    }
    return std::nullopt;
}

QList<QRectF> ConversationMessageText::linkBoxes(int linkIndex) const
{
    if (!isLaidOut() || linkIndex < 0 || linkIndex >= d->linkRanges.size())
        return {};
    return d->boxesOf(d->linkRanges[linkIndex]);
}

QList<QRectF> ConversationMessageText::mentionBoxes(int mentionIndex) const
{
    if (!isLaidOut() || mentionIndex < 0 || mentionIndex >= d->mentionRanges.size())
        return {};
    return d->boxesOf(d->mentionRanges[mentionIndex]);
}

// The centre of the link's first line, relative to the paragraph. Using the first box alone keeps
// the point on the link, where the centre of a wrapped link's whole area might miss it.
std::optional<QPointF> ConversationMessageText::linkMenuAnchor(int linkIndex) const
{
    const QList<QRectF> boxes = linkBoxes(linkIndex);
    if (boxes.isEmpty())
        return std::nullopt;
    return boxes.first().center();
}

QString ConversationMessageText::linkAccessibleName(const ChatMessageLink &link)
{
    return QStringLiteral("网页链接 ") + link.text;
}

ConversationMessageTextKeyAction ConversationMessageText::keyAction(const QKeyEvent &event)
{
    // Ignoring auto-repeat means a key held down opens the link once.
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return ConversationMessageTextKeyAction::None;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return ConversationMessageTextKeyAction::OpenLink;
    case Qt::Key_Menu:
        return ConversationMessageTextKeyAction::LinkMenu;
    case Qt::Key_F10:
        return event.modifiers().testFlag(Qt::ShiftModifier) ? ConversationMessageTextKeyAction::LinkMenu
                                                              : ConversationMessageTextKeyAction::None;
    default:
        return ConversationMessageTextKeyAction::None;
    }
}

// Keeps mentions that lie within the text, sorted and without overlaps, which is what lets callers
// treat them as separate segments. Of [0, 4), [2, 5) and [4, 6) the middle one is dropped; with
// equal offsets the one given first stays.
QList<ImMentionEntity> ConversationMessageText::validMentions(qsizetype textLength, QList<ImMentionEntity> mentions)
{
    mentions.erase(std::remove_if(mentions.begin(), mentions.end(),
                       [&](const ImMentionEntity &m) {
                           // Subtracting avoids the overflow that offset + length could cause with
                           // huge values. In a text of 10, a mention of length 3 may start at 7 at
                           // the latest.
                           return m.offset < 0 || m.length < 2 || m.offset > textLength - m.length;
                       }),
        mentions.end());
    std::stable_sort(mentions.begin(), mentions.end(),
        [](const ImMentionEntity &a, const ImMentionEntity &b) { return a.offset < b.offset; });
    QList<ImMentionEntity> kept;
    qint64 cursor = 0;
    for (const ImMentionEntity &mention : std::as_const(mentions)) {
        if (mention.offset < cursor)
            continue;
        kept.append(mention);
        cursor = mention.offset + mention.length;
    }
    return kept;
}
