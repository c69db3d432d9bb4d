/*
 * Shows one announcement, either in full or, when it is no longer available, as a short notice
 * giving the reason. Nothing loads in the constructor: the first showEvent starts the load through
 * reload, which the refresh action and the retry button also use. Results come back through the
 * subscription to render, which chooses between loading, error, content and notice. The free
 * functions above the class methods build those widget trees from a detail and keep no state.
 */
#include "pages/home/announcement_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/notification/local_notification_visual.h"
#include "components/notification/notification_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/messages/notification_center_views.h"
#include "routes/app_router.h"
#include "utils/instant.h"
#include "utils/page_navigation.h"
#include "viewmodels/home/announcement_detail_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct AnnouncementTerminalText {
    QString title;
    QString text;
};

// Maps the lifecycle state to a heading and a sentence. The comparison is exact and
// case-sensitive, and an unknown or empty state falls through to the general text at the end, so a
// new state still gets a readable notice.
AnnouncementTerminalText announcementTerminalText(const QString &lifecycleState)
{
    if (lifecycleState == QLatin1String("withdrawn"))
        return {QStringLiteral("公告已撤回"), QStringLiteral("该公告已由平台撤回，正文不再展示。")};
    if (lifecycleState == QLatin1String("activity_ended"))
        return {QStringLiteral("活动已结束"), QStringLiteral("本次活动已经结束，请关注后续活动。")};
    if (lifecycleState == QLatin1String("expired"))
        return {QStringLiteral("公告已过期"), QStringLiteral("该公告已经超过有效展示时间。")};
    return {QStringLiteral("公告暂不可用"), QStringLiteral("该公告当前无法展示。")};
}

// Wraps long text and sets the colour through the palette; the caller's layout takes ownership of
// the returned label.
QLabel *announcementLabel(const QString &text, const QFont &font, const QColor &color, const QString &name)
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A 16:9 box for the cover.
class AnnouncementCover final : public QWidget {
public:
    explicit AnnouncementCover(const QString &url)
    {
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        m_image = new NuvoNetworkImage(options, this);
        m_image->setUrl(url);
        // The height is fixed by the width, so the layout cannot stretch the box and break its
        // proportions.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Multiplies before dividing to stay in whole numbers: a width of 320 gives 180, and 100 gives
    // 56 because the fraction is cut off. Dividing 9 by 16 first would give 0.
    [[nodiscard]] int heightForWidth(int width) const override { return width * 9 / 16; }

protected:
    // No layout manages the image, so it must be fitted to the box here on each resize.
    void resizeEvent(QResizeEvent *) override { m_image->setGeometry(rect()); }

private:
    NuvoNetworkImage *m_image;
};

QWidget *scrollingAnnouncement(QWidget *content)
{
    auto *scroll = new QScrollArea;
    // Keeps the content as wide as the viewport so that its labels wrap instead of running off to
    // the side.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QWidget *announcementContent(const AnnouncementDetail &detail)
{
    const NotificationStyle &style = NotificationStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("announcement-content"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(style.rowHorizontalPadding, style.rowVerticalPadding, style.rowHorizontalPadding,
        style.rowVerticalPadding);
    layout->setSpacing(style.columnSpacing);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("announcement-header"));
    // The selector must match the object name set above. It limits the border to the card; without
    // it the style would also reach the labels inside.
    card->setStyleSheet(QStringLiteral("#announcement-header { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(style.rowBackground.name(), style.cardBorder.name())
                            .arg(style.cardRadius));
    auto *cardLayout = new QVBoxLayout(card);
    auto *top = new QHBoxLayout;
    const LocalNotificationVisual visual = LocalNotificationVisual::fromType(detail.announcementType);
    top->addWidget(NotificationCenterViews::kindIcon(visual, style.badgeSize, style.glyphSize));
    // Just the exact type "activity" gets the activity label; each other value counts as an
    // official announcement.
    const QString kindLabel = detail.announcementType == QLatin1String("activity") ? QStringLiteral("MaroVane 活动通知")
                                                                                  : QStringLiteral("MaroVane 官方公告");
    // The stretch gives the spare width to this label, which pushes the unread dot to the right
    // edge.
    top->addWidget(announcementLabel(kindLabel, style.smallFont, style.muted, QStringLiteral("announcement-kind")), 1);
    if (!detail.isRead) {
        auto *dot = new NuvoLabel;
        dot->setObjectName(QStringLiteral("announcement-unread-dot"));
        dot->setFixedSize(style.unreadDotSize, style.unreadDotSize);
        // Half the size as radius turns the square label into a dot.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                               .arg(style.announcementDot.name())
                               .arg(style.unreadDotSize / 2));
        top->addWidget(dot);
    }
    cardLayout->addLayout(top);
    cardLayout->addWidget(announcementLabel(
        detail.title, theme.text(NuvoTextRole::TitleMedium).font, style.title, QStringLiteral("announcement-title")));
    if (!detail.summary.isEmpty())
        cardLayout->addWidget(
            announcementLabel(detail.summary, style.textFont, style.muted, QStringLiteral("announcement-summary")));
    cardLayout->addWidget(announcementLabel(QStringLiteral("发布时间：") + AnnouncementDetailPage::dateLabel(detail.publishedAt),
        style.smallFont, style.muted, QStringLiteral("announcement-published")));
    layout->addWidget(card);

    // Without a cover url the box is left out, so no empty 16:9 area remains between card and
    // text.
    if (!detail.coverUrl.isEmpty())
        layout->addWidget(new AnnouncementCover(detail.coverUrl));
    auto *text = announcementLabel(detail.content, style.textFont, style.text, QStringLiteral("announcement-text"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(text);
    // Takes the spare height below a short announcement, so card and text stay at the top.
    layout->addStretch();
    return scrollingAnnouncement(content);
}

// Uses just the type, for the icon, and the lifecycle state, for the wording. The title, summary
// and text of the detail are left out on purpose of the notice, which tells the reader that they
// are no longer shown.
QWidget *announcementTerminal(const AnnouncementDetail &detail)
{
    const NotificationStyle &style = NotificationStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    const AnnouncementTerminalText texts = announcementTerminalText(detail.lifecycleState);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("announcement-terminal"));
    auto *layout = new QVBoxLayout(content);
    // The gap above the icon equals the diameter of its circle, so both grow together when the
    // style changes.
    layout->addSpacing(style.emptyCircle);
    const LocalNotificationVisual visual = LocalNotificationVisual::fromType(detail.announcementType);
    layout->addWidget(NotificationCenterViews::kindIcon(visual, style.emptyCircle, style.emptyGlyph), 0, Qt::AlignHCenter);
    auto *title = announcementLabel(
        texts.title, theme.text(NuvoTextRole::TitleMedium).font, style.title, QStringLiteral("announcement-terminal-title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *text = announcementLabel(texts.text, style.textFont, style.muted, QStringLiteral("announcement-terminal-text"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return scrollingAnnouncement(content);
}

} // namespace

AnnouncementDetailPage::AnnouncementDetailPage(AnnouncementDetailViewModel *viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    // The page becomes the owner of the view model, which therefore lives as long as the page.
    m_viewModel->setParent(this);
    setObjectName(QStringLiteral("announcement-detail-page"));
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("官方公告");
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    // m_back is looked up at the moment of the press, since it is set after construction; without
    // an action the press does nothing.
    frame->setBackAction([this] {
        if (m_back)
            m_back();
    });
    frame->setRefreshAction([this] { reload(); });
    AsyncBody::Options options;
    options.retryLabel = QStringLiteral("重新加载");
    options.filledRetry = true;
    m_body = frame->asyncBody(options);
    if (QPushButton *retry = m_body->messageView()->actionButton())
        retry->setObjectName(QStringLiteral("notification-retry"));
    connect(m_body, &AsyncBody::retryRequested, this, [this] { reload(); });
    // Comes after m_body is set, because render writes to it, and before any load, which waits for
    // the first show.
    m_viewModel->subscribe(this, [this](const AnnouncementDetailState &state) { render(state); });
}

AnnouncementDetailPage::~AnnouncementDetailPage() = default;

// Gives "--" for a missing time. The day is that of the local time zone: an instant at 20:00 UTC
// already shows the next day at UTC+8.
QString AnnouncementDetailPage::dateLabel(const std::optional<Instant> &time)
{
    if (!time)
        return QStringLiteral("--");
    return time->toLocalDateTime().toString(QStringLiteral("yyyy.MM.dd"));
}

// Loads on the first show only. Qt sends a show event each time the page becomes visible again,
// and without m_started a return to the page would load it anew.
void AnnouncementDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before reload, so another show event during the load does not start a second one.
    m_started = true;
    reload();
}

void AnnouncementDetailPage::reload()
{
    // Does not wait for the result; the outcome reaches the page as a state passed to render.
    fireAndForget(m_viewModel->load());
}

// The order of the checks matters. A first load shows the loading view, while a reload in the
// Loading status passes this test and ends at the third one with the old content still in place. A
// failure is tested before reloading, so it replaces the content with the error and its retry
// button.
void AnnouncementDetailPage::render(const AnnouncementDetailState &state)
{
    using Status = AnnouncementDetailState::Status;
    if (state.status == Status::Loading && !state.reloading) {
        m_body->showLoading();
        return;
    }
    if (state.status == Status::Failed) {
        m_body->showError(kFailureText);
        return;
    }
    if (state.reloading || !state.detail)
        return; // a reload keeps what is shown
    // Reached only with a detail present and no reload running. The widget tree is built from
    // scratch here, so a finished reload also updates the read mark and the availability.
    m_body->showContent(state.detail->isAvailable ? announcementContent(*state.detail) : announcementTerminal(*state.detail));
}

void AnnouncementDetailPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // Guards against the navigation object going away before a page does; the container is held as
    // a plain pointer and must stay alive while the router can build pages.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(
        QStringLiteral("/announcements/:announcement_id"), [navigation, providers](const RouteState &state) -> QWidget * {
            bool ok = false;
            // A missing parameter becomes an empty string, which fails to parse just like "12a",
            // and either way no page is built. The ok flag is needed because a failed conversion
            // returns 0, which could not be told from a real "0".
            const qint64 id = state.pathParameter(QStringLiteral("announcement_id")).value_or(QString()).toLongLong(&ok);
            if (!ok)
                return nullptr;
            auto *page = new AnnouncementDetailPage(
                new AnnouncementDetailViewModel(id, AnnouncementDetailViewModel::Dependencies::fromContainer(*providers)));
            // Pops only while this page is the current one, so a repeated press does not remove
            // the page beneath. The page stores the action itself, so the captured pointer is
            // valid when it runs.
            page->setBackAction([navigation, page] {
                if (navigation && navigation->isCurrent(page))
                    navigation->pop();
            });
            return page;
        });
}
