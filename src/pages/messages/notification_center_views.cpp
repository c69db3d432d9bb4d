/*
 * Builds three widgets for notices: a round kind icon, a centred empty view and the content of a
 * details dialog. The empty view and the details share the icon widget and the centred label
 * helper, and take their sizes, fonts and colours from NotificationStyle and the light NuvoTheme.
 * Each function returns a new widget without a parent, so the caller has to place it in a layout
 * or give it an owner. Nothing here keeps state between calls, and later changes to an item do not
 * reach a view already built.
 */
#include "pages/messages/notification_center_views.h"

#include "api/notification/notification_records.h"
#include "components/common/nuvo_label.h"
#include "components/notification/local_notification_type_icon.h"
#include "components/notification/notification_presentation.h"
#include "components/notification/notification_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A circle of the visual's background with its glyph.
class NotificationKindIcon final : public QWidget {
public:
    NotificationKindIcon(LocalNotificationVisual visual, int circle, int glyph, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_visual(std::move(visual))
        , m_glyph(glyph)
    {
        // The fixed square keeps the ellipse drawn over the whole rect() a true circle, whatever
        // layout holds the icon.
        setFixedSize(circle, circle);
        // The icon is only painted, so the accessible name is what gives a screen reader text for
        // it.
        setAccessibleName(m_visual.label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_visual.background);
        painter.drawEllipse(rect());
        // Centres the glyph's square: a circle of 40 with a glyph of 20 gives an inset of 10 on
        // each side. Dividing by 2.0 keeps the half pixel of an odd difference, so 41 and 20 give
        // 10.5.
        const qreal inset = (width() - m_glyph) / 2.0;
        LocalNotificationTypeIcon::paint(
            painter, m_visual.kind, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_visual.foreground);
    }

private:
    LocalNotificationVisual m_visual;
    int m_glyph;
};

// Joins the item's text runs into one HTML string, with the emphasised runs in bold. The notice's
// text is data, so each run is escaped before any markup of our own is added.
QString noticeRichText(const NotificationItem &item)
{
    QString html;
    for (const NotificationTextRun &run : NotificationPresentation::textRuns(item)) {
        // Escape first, then turn newlines into break tags; the other way round the break tags
        // would be escaped too and show up as text.
        const QString escaped = run.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += run.emphasised ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
    }
    return html;
}

// Colours the text through the palette, which leaves the style sheet free for callers such as the
// status chip. The label has no parent until a layout takes it.
QLabel *centredNoticeLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new NuvoLabel(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

QWidget *NotificationCenterViews::kindIcon(const LocalNotificationVisual &visual, int circle, int glyph)
{
    return new NotificationKindIcon(visual, circle, glyph);
}

QWidget *NotificationCenterViews::emptyState(const QString &title, const QString &message, LocalNotificationIconKind kind)
{
    const NotificationStyle &style = NotificationStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    // This stretch and the one at the end share the spare height, which centres the icon and texts
    // vertically.
    layout->addStretch();
    LocalNotificationVisual visual{kind, theme.colors().accentPale, style.accentGreen, title};
    layout->addWidget(kindIcon(visual, style.emptyCircle, style.emptyGlyph), 0, Qt::AlignHCenter);
    layout->addWidget(centredNoticeLabel(title, theme.text(NuvoTextRole::TitleMedium).font, style.title));
    layout->addWidget(centredNoticeLabel(message, style.textFont, style.muted));
    layout->addStretch();
    return view;
}

// Stacks the icon, title, optional status chip, text, optional time and close button from top to
// bottom. onClose must hold a callable, because the button calls it without a check.
QWidget *NotificationCenterViews::detailsContent(const NotificationItem &item, std::function<void()> onClose)
{
    const NotificationStyle &style = NotificationStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    const NotificationPresentation presentation = NotificationPresentation::forItem(item);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(kindIcon(NotificationPresentation::visualFor(item), style.badgeSize, style.glyphSize), 0,
        Qt::AlignHCenter);
    layout->addWidget(centredNoticeLabel(item.title, theme.text(NuvoTextRole::TitleMedium).font, style.title));
    if (presentation.statusLabel) {
        auto *chip = centredNoticeLabel(*presentation.statusLabel, style.chipFont, presentation.statusTextColor());
        // Undoes the wrapping set by centredNoticeLabel(), so that the status stays on one line.
        chip->setWordWrap(false);
        QColor fill = presentation.statusColor;
        // The chip's fill is the status colour at 9% opacity. HexArgb writes the alpha first, here
        // as 17 in hex, and the style sheet would be opaque with a plain RGB name.
        fill.setAlphaF(0.09f);
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; padding: %3px %4px;")
                                .arg(fill.name(QColor::HexArgb))
                                .arg(style.chipRadius)
                                .arg(style.chipVerticalPadding)
                                .arg(style.chipHorizontalPadding));
        layout->addWidget(chip, 0, Qt::AlignHCenter);
    }
    auto *text = new NuvoLabel(noticeRichText(item));
    text->setObjectName(QStringLiteral("notification-details-text"));
    nuvoUseOwnMarkup(text);
    text->setWordWrap(true);
    text->setFont(style.textFont);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(text);
    // A notice without a time gets no time line. Otherwise the time is shown in the local zone,
    // for example as 2024-03-05 09:07.
    if (const std::optional<Instant> time = item.shownTime()) {
        const QDateTime local = time->toLocalDateTime();
        const QString shown = QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd HH:mm"));
        layout->addWidget(centredNoticeLabel(shown, style.smallFont, style.muted));
    }
    auto *close = new QPushButton(QStringLiteral("我知道了"));
    close->setObjectName(QStringLiteral("notification-details-close"));
    NuvoTheme::setButtonKind(close, NuvoButtonKind::Filled);
    // With content as the context object, the connection and the moved callback go away together
    // with the dialog's content.
    QObject::connect(close, &QPushButton::clicked, content, [onClose = std::move(onClose)] { onClose(); });
    layout->addWidget(close);
    return content;
}
