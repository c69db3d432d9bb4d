/*
 * Shows one activity in three phases: a loading view, a failure with a retry button and its own
 * bar, or the full content. The constructor builds the frame and the body and then subscribes to
 * the view model; from then on render picks the view for each state, and buildContent makes a new
 * widget tree for a loaded detail. That tree stacks a pinned header, a scroll area and a bottom
 * bar, and the scroll offset sets the header height. Leaving the page goes through back and open,
 * which act only while the page is the current one.
 */
#include "pages/home/activity_detail_page.h"

#include "api/home/home_assets.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/navigation_back.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/home/activity_page_icons.h"
#include "pages/home/activity_page_style.h"
#include "utils/page_navigation.h"
#include "viewmodels/home/activity_detail_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The plain text format keeps markup inside a title or rule visible as typed instead of letting
// the label render it. The label is created without a parent, so the layout or widget that takes
// it becomes its owner.
QLabel *activityLabel(const QString &text, const NuvoTextStyle &style, const QString &name)
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setFont(style.font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

QWidget *activitySection(const QColor &fill)
{
    // The fill goes into the Window role, which the widget paints itself only because
    // autoFillBackground is on.
    auto *section = new QWidget;
    section->setAutoFillBackground(true);
    QPalette palette = section->palette();
    palette.setColor(QPalette::Window, fill);
    section->setPalette(palette);
    return section;
}

// With an empty url the banner asset is the image itself; otherwise the banner stands in while the
// url loads and again if it fails.
NuvoNetworkImage *activityCoverImage(const QString &url)
{
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    auto *image = new NuvoNetworkImage(options);
    if (!url.isEmpty()) {
        // Each call builds a new widget, because one widget cannot sit in both the placeholder and
        // the error slot.
        const auto fallback = [options] {
            auto *asset = new NuvoNetworkImage(options);
            asset->setUrl(HomeAssets::banner());
            return asset;
        };
        image->setPlaceholder(fallback());
        image->setErrorWidget(fallback());
        image->setUrl(url);
    } else {
        image->setUrl(HomeAssets::banner());
    }
    return image;
}

// A wrapping row of "#topic" pills.
class ActivityTopicPills final : public QWidget {
public:
    // The pills become direct children without a layout: this widget owns them, and arrange alone
    // gives them their positions.
    explicit ActivityTopicPills(const QStringList &names)
    {
        const ActivityPageStyle &style = ActivityPageStyle::standard();
        for (const QString &name : names) {
            QLabel *pill = activityLabel(QStringLiteral("#") + name, style.pill, QStringLiteral("activity-topic"));
            // Turns off the wrapping that activityLabel sets, so the size hint read by arrange is
            // that of one line.
            pill->setWordWrap(false);
            pill->setContentsMargins(style.pillHorizontal, style.pillVertical, style.pillHorizontal, style.pillVertical);
            pill->setAutoFillBackground(true);
            QPalette palette = pill->palette();
            palette.setColor(QPalette::Window, style.pillFill);
            pill->setPalette(palette);
            pill->setParent(this);
            m_pills.append(pill);
        }
        // The parent layout has to ask for a height that fits the width, or topics on the second
        // and later rows would be cut off on a narrow page.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return arrange(width, false); }
    // Rows need some width before a real one is known, so the hint is worked out for 200 pixels;
    // heightForWidth later answers for the true width.
    [[nodiscard]] QSize sizeHint() const override { return { 200, arrange(200, false) }; }

protected:
    void resizeEvent(QResizeEvent *) override { (void)arrange(width(), true); }

private:
    // Walks the pills from left to right and returns the height they need; geometry changes only
    // when place is true, so the size queries can share this code without moving anything. For
    // example, with width 200, spacing 8 and three pills of 90 by 24, the first two start at x 0
    // and 98, the third would end at 286 and moves to y 32, and the result is 56. Without pills
    // the result is 0.
    int arrange(int width, bool place) const
    {
        const int spacing = ActivityPageStyle::standard().pillSpacing;
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QLabel *pill : m_pills) {
            const QSize size = pill->sizeHint();
            // The gap after the last pill is not counted, so a pill may end exactly at the edge.
            // The x > 0 test leaves a pill wider than the whole row at the row start; without it
            // such a pill would be pushed down below an empty row.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + spacing;
                rowHeight = 0;
            }
            if (place)
                pill->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + spacing;
            // The tallest pill so far sets the row height, which the next line break adds to y.
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }

    QList<QLabel *> m_pills;
};

QWidget *activityRuleRow(int number, const QString &text)
{
    const ActivityPageStyle &style = ActivityPageStyle::standard();
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.ruleSpacing);
    QLabel *badge = activityLabel(QString::number(number), style.ruleNumber, QStringLiteral("activity-rule-number"));
    badge->setWordWrap(false);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(style.ruleBadge, style.ruleBadge);
    // Half the badge side as radius makes the square a circle: a side of 20 gives a radius of 10.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(style.accent.name())
                             .arg(style.ruleBadge / 2));
    // Top alignment keeps the number beside the first line when the rule text wraps over several.
    layout->addWidget(badge, 0, Qt::AlignTop);
    layout->addWidget(activityLabel(text, style.body, QStringLiteral("activity-rule")), 1);
    return row;
}

} // namespace

ActivityDetailPage::ActivityDetailPage(ActivityDetailViewModel *viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_viewModel(viewModel)
{
    // From here on the page owns the view model and deletes it with itself, so the caller must not
    // delete it or share it with another page.
    m_viewModel->setParent(this);
    setObjectName(QStringLiteral("activity-detail-page"));
    const ActivityPageStyle &style = ActivityPageStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_frame = frame;
    // The loaded content has a back button of its own in its header; the failure has only this bar.
    m_failureBar = frame->appBar();
    // Hidden until render sees the Failed phase, so no second bar shows above the header or during
    // loading.
    m_failureBar->setVisible(false);
    frame->setBackAction([this] { back(); });
    AsyncBody::Options options;
    options.retryLabel = QStringLiteral("活动加载失败，点击重试");
    options.filledRetry = true;
    m_body = frame->asyncBody(options);
    m_body->messageView()->actionButton()->setObjectName(QStringLiteral("activity-retry"));
    connect(m_body, &AsyncBody::retryRequested, this, [this] { m_viewModel->retry(); });
    // Subscribing comes last because render uses m_failureBar and m_body, which must be set before
    // the first state arrives.
    m_viewModel->subscribe(this, [this](const ActivityDetailState &state) { render(state); });
}

ActivityDetailPage::~ActivityDetailPage() = default;

// The check for the current page stops a second press from popping the page beneath once this one
// has been left. m_navigation is a QPointer, so it reads as null after the navigation object is
// destroyed and the press then does nothing.
void ActivityDetailPage::back()
{
    if (m_navigation && m_navigation->isCurrent(this))
        m_navigation->pop();
}

void ActivityDetailPage::open(const QString &location)
{
    // A push that fails is dropped by the empty handler, and the user simply stays on this page.
    if (m_navigation && m_navigation->isCurrent(this))
        fireAndForget(m_navigation->push(location), [](std::exception_ptr) {});
}

void ActivityDetailPage::render(const ActivityDetailState &state)
{
    // Set on each state before the switch, so the bar also goes away when a retry moves the phase
    // from Failed back to Loading.
    m_failureBar->setVisible(state.phase == ActivityDetailState::Phase::Failed);
    switch (state.phase) {
    case ActivityDetailState::Phase::Loading:
        m_body->showLoading();
        return;
    case ActivityDetailState::Phase::Failed:
        // The retry button carries the whole message.
        m_body->showError(QString());
        return;
    case ActivityDetailState::Phase::Loaded:
        // The Loaded phase requires detail to be set, as it is dereferenced without a check. The
        // tree is built anew for each loaded state, so the header starts again at its expanded
        // height.
        m_body->showContent(buildContent(*state.detail));
        return;
    }
}

// Returns a tree without a parent, which render passes on to the body. Values needed after this
// call, such as the header heights and the action location, are copied into the lambdas, because
// detail need not outlive the call.
QWidget *ActivityDetailPage::buildContent(const ActivityDetail &detail)
{
    const ActivityPageStyle &style = ActivityPageStyle::standard();
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("activity-content"));
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header stays pinned and shrinks from its expanded to its collapsed height as the page scrolls.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("activity-header"));
    header->setFixedHeight(style.headerExpanded);
    NuvoNetworkImage *cover = activityCoverImage(detail.coverUrl);
    cover->setObjectName(QStringLiteral("activity-cover"));
    auto *headerLayout = new QStackedLayout(header);
    // StackAll shows both layers at once with the current one on top. The first widget added
    // becomes current, so the overlay must go in before the cover or the image would hide the back
    // button.
    headerLayout->setStackingMode(QStackedLayout::StackAll);
    auto *overlay = new QWidget;
    auto *overlayLayout = new QVBoxLayout(overlay);
    overlayLayout->setContentsMargins(style.backMargin, style.backMargin, style.backMargin, style.backMargin);
    auto *backButton = new QToolButton;
    backButton->setObjectName(QStringLiteral("activity-back"));
    backButton->setToolTip(QStringLiteral("返回"));
    backButton->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronLeft, style.text, style.backIconSize));
    backButton->setIconSize(QSize(style.backIconSize, style.backIconSize));
    backButton->setFixedSize(style.backButtonSize, style.backButtonSize);
    backButton->setCursor(Qt::PointingHandCursor);
    backButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                                  .arg(style.backButtonFill.name(QColor::HexArgb))
                                  .arg(style.backButtonSize / 2));
    NavigationBack::markButton(backButton);
    // The button gets no click handler here; it is handed to the frame, whose back action was set
    // to back() in the constructor.
    m_frame->addBackButton(backButton);
    overlayLayout->addWidget(backButton, 0, Qt::AlignLeft | Qt::AlignTop);
    overlayLayout->addStretch();
    headerLayout->addWidget(overlay);
    headerLayout->addWidget(cover);
    layout->addWidget(header);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(style.sectionGap);

    QWidget *about = activitySection(style.section);
    auto *aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(style.sectionPadding, style.sectionPadding, style.sectionPadding, style.sectionPadding);
    aboutLayout->setSpacing(style.sectionSpacing);
    QStringList topicNames;
    for (const ActivityTopic &topic : detail.topics)
        topicNames.append(topic.name);
    aboutLayout->addWidget(new ActivityTopicPills(topicNames));
    aboutLayout->addWidget(activityLabel(detail.title, style.title, QStringLiteral("activity-title")));
    auto *period = new QHBoxLayout;
    period->setSpacing(style.pillSpacing);
    auto *calendar = new NuvoLabel;
    calendar->setPixmap(ActivityPageIcons::icon(ActivityPageIconShape::Calendar, style.muted, style.lineIcon)
                            .pixmap(style.lineIcon, style.lineIcon));
    period->addWidget(calendar);
    period->addWidget(activityLabel(ActivityDetailViewModel::periodText(detail), style.small, QStringLiteral("activity-period")), 1);
    aboutLayout->addLayout(period);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    NuvoTheme::setSurfaceKind(divider, NuvoSurfaceKind::Divider);
    aboutLayout->addWidget(divider);
    if (!detail.summary.isEmpty())
        aboutLayout->addWidget(activityLabel(detail.summary, style.small, QStringLiteral("activity-summary")));
    QLabel *text = activityLabel(detail.content, style.body, QStringLiteral("activity-text"));
    // Selectable by mouse and keyboard so that the text can be copied; the other labels keep their
    // default interaction.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    aboutLayout->addWidget(text);
    contentLayout->addWidget(about);

    QWidget *rules = activitySection(style.section);
    auto *rulesLayout = new QVBoxLayout(rules);
    rulesLayout->setContentsMargins(style.sectionPadding, style.sectionPadding, style.sectionPadding, style.sectionPadding);
    rulesLayout->setSpacing(style.sectionSpacing);
    rulesLayout->addWidget(activityLabel(QStringLiteral("活动规则"), style.heading, QStringLiteral("activity-rules-heading")));
    if (detail.rules.isEmpty())
        rulesLayout->addWidget(activityLabel(QStringLiteral("暂无补充规则"), style.small, QStringLiteral("activity-no-rules")));
    // The index starts at 0 but the badges count from 1. An empty list skips the loop and leaves
    // just the line added above.
    for (int i = 0; i < detail.rules.size(); ++i)
        rulesLayout->addWidget(activityRuleRow(i + 1, detail.rules[i]));
    rulesLayout->addWidget(activityLabel(QStringLiteral("参与主话题  #") + detail.participationTopic.name, style.small,
        QStringLiteral("activity-main-topic")));
    contentLayout->addWidget(rules);
    // The stretch takes up spare height, so short sections keep their natural size at the top
    // instead of being pulled apart.
    contentLayout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("activity-scroll"));
    // Lets the content follow the viewport width, which the wrapping labels and the topic pills
    // need to reflow.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    const int expanded = style.headerExpanded;
    const int collapsed = style.headerCollapsed;
    // With heights 220 and 56, an offset of 100 gives 120, and from offset 164 on the header stays
    // at 56. Using the header as context ends the connection when the header is destroyed, so the
    // captured pointer is not used after that.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, header,
        [header, expanded, collapsed](int offset) { header->setFixedHeight(std::max(collapsed, expanded - offset)); });
    // The scroll area has the only stretch in this column, so the height given up by the header
    // goes to it and the bottom bar stays in place.
    layout->addWidget(scroll, 1);

    QWidget *barSection = activitySection(style.section);
    auto *barLayout = new QHBoxLayout(barSection);
    barLayout->setContentsMargins(style.barPadding, style.barPadding, style.barPadding, style.barPadding);
    const ActivityDetailAction action = ActivityDetailViewModel::actionFor(detail);
    auto *button = new QPushButton(action.label);
    button->setObjectName(QStringLiteral("activity-action"));
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Filled);
    const QColor iconColor = style.onAccent;
    // The article icon marks an existing entry; the other kinds, Blocked included, get the plus.
    button->setIcon(action.kind == ActivityDetailAction::Kind::ViewEntry
            ? ActivityPageIcons::icon(ActivityPageIconShape::Article, iconColor, style.buttonIcon)
            : NuvoIcons::icon(NuvoIconShape::Plus, iconColor, style.buttonIcon));
    button->setIconSize(QSize(style.buttonIcon, style.buttonIcon));
    // A blocked action still shows its label but cannot be clicked, so open does not run for it.
    button->setEnabled(action.kind != ActivityDetailAction::Kind::Blocked);
    const QString location = action.location;
    connect(button, &QPushButton::clicked, this, [this, location] { open(location); });
    barLayout->addWidget(button);
    layout->addWidget(barSection);
    return root;
}
