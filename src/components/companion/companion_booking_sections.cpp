/*
 * Builds the blocks of a booking's page as widgets: its status, lifecycle, summary, staff profile,
 * reviews and disputes. Each builder returns a new widget without a parent, which the caller must
 * place in a layout or otherwise own. The booking's values are read once while building, so a
 * changed booking needs new blocks; the staff name is set up to be refreshed in place. Texts go
 * through companionBookingText, whose key lets a label be found again, and optional values that
 * are missing leave out their line instead of showing a blank one.
 */
#include "components/companion/companion_booking_sections.h"

#include "api/companion/companion_booking.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_booking_sections_style.h"
#include "components/companion/companion_cover.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_order_state_lines.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/messages/user_display_name_context.h"
#include "viewmodels/companion/companion_order_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const CompanionBookingSectionsStyle &sectionsStyle()
{
    return CompanionBookingSectionsStyle::standard();
}

// The pixmap is rendered for the pixel ratio the label reports now, before it is placed in a
// window, while the fixed size keeps the icon at its logical size in the layout.
QLabel *sectionIcon(NuvoIconShape shape, const QColor &color, int size)
{
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::pixmap(shape, color, size, icon->devicePixelRatioF()));
    icon->setFixedSize(size, size);
    return icon;
}

// The switch has no default, so a compiler can warn when a new icon is not handled. Info, and a
// value outside the list, leave the switch and get the Info shape. Some shapes differ from the
// icon's name: personSearch gives PersonAdd and walking gives Luggage.
NuvoIconShape stateShape(CompanionOrderIcon icon)
{
    switch (icon) {
    case CompanionOrderIcon::search:
        return NuvoIconShape::Search;
    case CompanionOrderIcon::personSearch:
        return NuvoIconShape::PersonAdd;
    case CompanionOrderIcon::wallet:
        return NuvoIconShape::PaymentCard;
    case CompanionOrderIcon::calendarTick:
        return NuvoIconShape::Calendar;
    case CompanionOrderIcon::walking:
        return NuvoIconShape::Luggage;
    case CompanionOrderIcon::taskDone:
        return NuvoIconShape::Check;
    case CompanionOrderIcon::checkCircle:
        return NuvoIconShape::CheckCircle;
    case CompanionOrderIcon::calendarCross:
        return NuvoIconShape::RemoveCircle;
    case CompanionOrderIcon::lock:
        return NuvoIconShape::Lock;
    case CompanionOrderIcon::info:
        break;
    }
    return NuvoIconShape::Info;
}

QFrame *sectionDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    NuvoTheme::setSurfaceKind(line, NuvoSurfaceKind::Divider);
    return line;
}

// The avatar of the staff profile: a person outline on the light green tint, the picture over it when given.
class SectionAvatar final : public QWidget {
public:
    explicit SectionAvatar(const QString &url, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        const int side = sectionsStyle().avatarRadius * 2;
        setFixedSize(side, side);
        // Without an address no image child is made and the painted person is all there is.
        if (url.trimmed().isEmpty())
            return;
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        // The picture is cached at twice the widget's side so that it stays sharp on dense
        // screens: a radius of 24 gives a side of 48 and a cached size of 96.
        options.cacheWidth = side * 2;
        options.cacheHeight = side * 2;
        auto *image = new NuvoNetworkImage(options, this);
        // Empty widgets for loading and failure let the person painted by the parent show through
        // in both cases.
        image->setPlaceholder(new QWidget);
        image->setErrorWidget(new QWidget);
        // The geometry and the round mask are set once and not on resize, which is enough because
        // the avatar's size is fixed above.
        image->setGeometry(rect());
        image->setMask(QRegion(rect(), QRegion::Ellipse));
        image->setUrl(url);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(sectionsStyle().tint);
        painter.drawEllipse(rect());
        // A quarter of the width off each side leaves the person half as wide as the circle.
        const qreal inset = width() * 0.25;
        NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(rect()).adjusted(inset, inset, -inset, -inset), sectionsStyle().accent);
    }
};

// One line of icon, label and value. The key names the row, and the value's label gets the key
// with a suffix, so "booking-start" holds "booking-start-value". The label's fixed width lines up
// the values of all rows, and the top alignment keeps icon and label beside the first line of a
// value that wraps.
QWidget *bookingInfoRow(NuvoIconShape icon, const QString &label, const QString &value, const QString &key)
{
    const CompanionBookingSectionsStyle &style = sectionsStyle();
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(sectionIcon(icon, style.accent, style.rowIconSize), 0, Qt::AlignTop);
    QLabel *name = companionBookingText(label, style.small);
    name->setFixedWidth(style.rowLabelWidth);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(companionBookingText(value, style.body, key + QStringLiteral("-value")), 1, Qt::AlignTop);
    return row;
}

} // namespace

// The expanding width makes the label fill its column. The centred status depends on this, since
// it centres the text within the label and not the label within the column.
QLabel *companionBookingText(const QString &text, const NuvoTextStyle &style, const QString &key)
{
    NuvoLabel *label = companionProviderText(text, style, key);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// Shows the order's state in one of two forms: a large centred icon without a panel, or a panel
// with the icon beside the texts. Title and hint have the same object names in both, so code that
// looks them up need not know the form; the outer widget's name tells them apart.
QWidget *companionBookingStatusSection(const CompanionBooking &booking)
{
    const CompanionBookingSectionsStyle &style = sectionsStyle();
    const CompanionOrderState state = companionOrderState(booking);
    if (companionOrderStateCentred(booking)) {
        auto *section = new QWidget;
        section->setObjectName(QStringLiteral("booking-status-centred"));
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(8);
        auto *circle = new NuvoLabel;
        circle->setFixedSize(style.stateCircle, style.stateCircle);
        circle->setAlignment(Qt::AlignCenter);
        circle->setPixmap(NuvoIcons::pixmap(stateShape(state.icon), style.accent, style.stateIconSize, circle->devicePixelRatioF()));
        // A corner radius of half the side turns the square label into a circle, so a side of 72
        // gets a radius of 36. The radius must follow the fixed size set above.
        circle->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(style.tint.name()).arg(style.stateCircle / 2));
        column->addWidget(circle, 0, Qt::AlignHCenter);
        for (QLabel *line : { companionBookingText(state.title, style.stateTitle, QStringLiteral("booking-status-title")),
                 companionBookingText(state.hint, style.muted, QStringLiteral("booking-status-hint")) }) {
            line->setAlignment(Qt::AlignHCenter);
            column->addWidget(line);
        }
        return section;
    }
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("booking-status-row"));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(sectionIcon(stateShape(state.icon), style.accent, style.stateIconSize), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(companionBookingText(state.title, style.stateTitle, QStringLiteral("booking-status-title")));
    texts->addWidget(companionBookingText(state.hint, style.muted, QStringLiteral("booking-status-hint")));
    layout->addLayout(texts, 1);
    panel->addView(row);
    return panel;
}

// The time is passed in and used once for the lines, so the panel does not move on by itself; it
// has to be built again for a later time.
QWidget *companionOrderLifecycle(const CompanionBooking &booking, Instant now)
{
    const CompanionBookingSectionsStyle &style = sectionsStyle();
    const CompanionOrderLifecycleLines lines = CompanionOrderLifecycleLines::of(booking, now);
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("booking-lifecycle"));
    panel->addView(companionSectionTitle(lines.heading));
    // The strip is left out only when there is no step at all; a step of 0 is still a step and
    // shows it.
    if (lines.step) {
        auto *strip = new CompanionStepStrip(CompanionOrderLifecycleLines::kSteps, *lines.step);
        strip->setObjectName(QStringLiteral("booking-progress"));
        panel->addView(strip);
    }
    // These labels share one object name, so findChild returns just one of them and findChildren
    // is needed for the whole set.
    for (const QString &line : lines.lines)
        panel->addView(companionBookingText(line, style.muted, QStringLiteral("booking-lifecycle-line")));
    // The dispute notice is added to the lines above and does not replace them.
    if (lines.openDispute) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("booking-lifecycle-dispute"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(sectionIcon(NuvoIconShape::SupportAgent, style.amberIcon, style.rowIconSize), 0, Qt::AlignTop);
        layout->addWidget(companionBookingText(
                              QStringLiteral("售后处理中，请查看处理进度；受影响的履约与资金操作以当前可用按钮为准。"), style.muted),
            1);
        panel->addView(row);
    }
    if (!lines.unsupported.isEmpty())
        panel->addView(companionBookingText(lines.unsupported, style.muted, QStringLiteral("booking-lifecycle-unsupported")));
    return panel;
}

// The summary starts with the cover beside title and place, and below a divider come the rows for
// time, party and notes.
QWidget *companionBookingSummarySection(const CompanionBooking &booking)
{
    const CompanionBookingSectionsStyle &style = sectionsStyle();
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("booking-summary"));
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new CompanionCover(booking.serviceType, booking.coverImageUrl, style.coverSize, style.coverSize, true), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(companionBookingText(booking.productTitle, style.title, QStringLiteral("booking-summary-title")));
    if (!booking.locationName.isEmpty())
        texts->addWidget(companionBookingText(booking.locationName, style.small, QStringLiteral("booking-summary-location")));
    // The stretch takes up the spare height beside a taller cover, so title and place stay at the
    // top.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    panel->addView(head);
    panel->addView(sectionDivider());
    panel->addView(bookingInfoRow(NuvoIconShape::Calendar, QStringLiteral("开始"), companionTime(booking.startAt), QStringLiteral("booking-start")));
    panel->addView(bookingInfoRow(NuvoIconShape::Clock, QStringLiteral("结束"), companionTime(booking.endAt), QStringLiteral("booking-end")));
    // Unlike the card's party line, this one shows the children even when there are none: 2
    // adults, 0 children and 180 minutes give "2位成人 · 0位儿童 · 180分钟".
    panel->addView(bookingInfoRow(NuvoIconShape::People, QStringLiteral("人数"),
        QStringLiteral("%1位成人 · %2位儿童 · %3分钟").arg(booking.adults).arg(booking.children).arg(booking.durationMinutes),
        QStringLiteral("booking-party")));
    if (!booking.notes.isEmpty())
        panel->addView(bookingInfoRow(NuvoIconShape::Note, QStringLiteral("需求"), booking.notes, QStringLiteral("booking-notes")));
    return panel;
}

// Tells no reviews apart from an unknown number. An average of 4.83 over 12 reviews gives "4.8 / 5
// · 12 条评价", a count of 0 gives the text for no reviews yet, and a missing count, or a positive
// count without an average, gives an empty string for which the caller adds no label.
QString companionProviderRatingLine(const CompanionProviderSummary &profile)
{
    if (profile.reviewCount && *profile.reviewCount > 0 && profile.ratingAverage)
        return QString::number(*profile.ratingAverage, 'f', 1) + QStringLiteral(" / 5 · ") + QString::number(*profile.reviewCount)
            + QStringLiteral(" 条评价");
    if (profile.reviewCount && *profile.reviewCount == 0)
        return QStringLiteral("暂无历史服务评价");
    return {};
}

// A permanent qualification comes first, so an end date that is also present is not shown. With
// neither, the result is empty and the profile has no such line.
QString companionProviderQualificationLine(const CompanionProviderSummary &profile)
{
    if (profile.permanentQualification())
        return QStringLiteral("接单资格长期有效");
    if (profile.validUntil)
        return QStringLiteral("资格有效至 ") + companionTime(profile.validUntil);
    return {};
}

// Builds the profile from the summary alone; the user id serves only to look up the name the
// viewer knows this person by.
QWidget *companionProviderSection(std::optional<qint64> userId, const CompanionProviderSummary &profile)
{
    const CompanionBookingSectionsStyle &style = sectionsStyle();
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("candidate-profile"));
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style.avatarGap);
    row->addWidget(new SectionAvatar(profile.avatarUrl), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // This text stands in the label until the first lookup has run, and is handed to each lookup
    // as the fallback.
    const QString fallback = profile.displayName.isEmpty() ? QStringLiteral("服务人员") : profile.displayName;
    QLabel *name = companionBookingText(fallback, style.nameTitle, QStringLiteral("candidate-name"));
    UserDisplayNameArgs person;
    person.userId = userId;
    // Captures copies of the fallback and the id, as it runs after this function has returned. The
    // label is captured as a pointer, so it must only be called while the label exists.
    const auto showName = [name, fallback, person] { name->setText(UserDisplayNameContext::userName(name, fallback, person)); };
    // The viewer's remarks come from the display-name scope above the page, which the section only has once placed.
    QTimer::singleShot(0, name, [name, showName] {
        // The label is the timer's context object, so this does not run if the section is deleted
        // before the event loop gets to it.
        showName();
        // Registered after the first lookup, so that later name changes run the same lambda on the
        // same label.
        UserDisplayNameContext::onNamesChanged(name, showName);
    });
    texts->addWidget(name);
    // An unknown count has already given an empty line here, so the style below only has to tell a
    // count of 0, in the small style, from a real rating in amber.
    const QString rating = companionProviderRatingLine(profile);
    if (!rating.isEmpty())
        texts->addWidget(companionBookingText(rating, profile.reviewCount == 0 ? style.small : style.amber, QStringLiteral("candidate-rating")));
    // Aligned to the left, the badge keeps its own width instead of stretching across the column.
    if (!profile.languages.isEmpty()) {
        texts->addSpacing(8);
        texts->addWidget(new CompanionBadge(profile.languages), 0, Qt::AlignLeft);
    }
    row->addLayout(texts, 1);
    panel->addView(head);
    if (!profile.introduction.isEmpty())
        panel->addView(companionBookingText(profile.introduction, style.muted, QStringLiteral("candidate-introduction")));
    const QString qualification = companionProviderQualificationLine(profile);
    if (!qualification.isEmpty())
        panel->addView(companionBookingText(qualification, style.small, QStringLiteral("candidate-qualification")));
    if (!profile.recentReviews.isEmpty()) {
        // The heading of the reviews doubles as a switch that folds them. It starts checked with
        // the arrow down, which has to agree with the reviews being visible at first, because the
        // handler is connected later and does not run for this initial state.
        auto *toggle = new QToolButton;
        toggle->setObjectName(QStringLiteral("candidate-reviews-toggle"));
        toggle->setText(QStringLiteral("近期服务评价"));
        toggle->setCheckable(true);
        toggle->setChecked(true);
        toggle->setArrowType(Qt::DownArrow);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setAutoRaise(true);
        toggle->setFont(style.title.font);
        // Without border, background and padding the button looks like a plain heading in the
        // title style.
        toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; color: %1; }")
                                  .arg(style.title.color.name()));
        auto *reviews = new QWidget;
        auto *column = new QVBoxLayout(reviews);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        for (const CompanionReview &review : profile.recentReviews)
            column->addWidget(companionReviewContent(review));
        // With the reviews as context object the connection ends when they are deleted, and it
        // also ends with the toggle as its sender, so neither captured pointer is used after its
        // widget is gone.
        QObject::connect(toggle, &QToolButton::toggled, reviews, [toggle, reviews](bool open) {
            reviews->setVisible(open);
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        panel->addView(toggle);
        panel->addView(reviews);
    }
    return panel;
}

// One review as a bare widget without a panel, so that it can be stacked inside another block, as
// the staff profile does. The date line appears only if the review has a date.
QWidget *companionReviewContent(const CompanionReview &review)
{
    const CompanionBookingSectionsStyle &style = sectionsStyle();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("review-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(companionBookingText(QString::number(review.rating) + QStringLiteral(" / 5 分"), style.amber));
    column->addWidget(companionBookingText(review.content, style.body));
    if (review.createdAt)
        column->addWidget(companionBookingText(companionTime(review.createdAt), style.small));
    return content;
}

// Gives a dispute's texts in display order. The number has to stay first, because
// companionDisputesSection sets the first line as the title and the others in the muted style.
QStringList companionDisputeLines(const CompanionDispute &dispute, bool buyerView)
{
    QStringList lines { QStringLiteral("售后编号 ") + dispute.id, dispute.statusLabel(), dispute.reason };
    if (dispute.createdAt)
        lines << QStringLiteral("申请时间 ") + companionTime(dispute.createdAt);
    if (!dispute.resolutionText.isEmpty())
        lines << dispute.resolutionText;
    // The request to keep evidence appears only while the dispute is open.
    if (dispute.isOpen())
        lines << QStringLiteral("平台正在核实，请保留服务沟通和履约材料，处理结果将在此更新。");
    // The refund is shown to the buyer alone, and only once the dispute is resolved with a refund
    // value present. A value of 0 says that no refund was arranged, while 1 or more gives the
    // amount; a missing value adds no line, so an undecided refund is not presented as none.
    if (buyerView && dispute.status == QLatin1String("resolved") && dispute.refundMinor)
        lines << (*dispute.refundMinor < 1 ? QStringLiteral("本次裁定未安排退款。")
                                           : QStringLiteral("裁定退款 ") + companionMoney(*dispute.refundMinor)
                          + QStringLiteral("，到账情况请查看退款进度。"));
    if (dispute.updatedAt)
        lines << QStringLiteral("更新时间 ") + companionTime(dispute.updatedAt);
    return lines;
}

// Puts all disputes in one panel, each with its lines, a button and a divider. An empty list still
// gives the panel with its heading, so the caller decides whether to show the section at all.
QWidget *companionDisputesSection(
    const QList<CompanionDispute> &disputes, bool buyerView, std::function<void(const QString &)> open)
{
    const CompanionBookingSectionsStyle &style = sectionsStyle();
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("booking-disputes"));
    panel->addView(companionSectionTitle(QStringLiteral("售后处理进度")));
    for (const CompanionDispute &dispute : disputes) {
        const QStringList lines = companionDisputeLines(dispute, buyerView);
        // All lines of all disputes carry the same object name; their order in the panel tells
        // them apart.
        for (qsizetype i = 0; i < lines.size(); ++i)
            panel->addView(companionBookingText(lines[i], i == 0 ? style.title : style.muted, QStringLiteral("booking-dispute-line")));
        auto *button = new QPushButton(QStringLiteral("查看售后详情"));
        button->setObjectName(QStringLiteral("booking-dispute-open"));
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
        // The id is copied because the click comes long after the loop's reference has gone. Each
        // button also holds its own copy of the callback, which may be empty and is therefore
        // tested at the click.
        const QString id = dispute.id;
        QObject::connect(button, &QPushButton::clicked, button, [open, id] {
            if (open)
                open(id);
        });
        panel->addView(button);
        panel->addView(sectionDivider());
    }
    return panel;
}
