/*
 * Shows a page of activity posts: a row of three tabs above a scrolling list of two cards whose
 * texts, counts and picture are fixed in the code. The tab row keeps no selection of its own; it
 * reads the page's selected tab when painting and reports clicks and arrow keys through
 * selectTab(). That method stores the index, repaints the row and has rebuildCards() replace the
 * cards.
 */
#include "pages/home/activity_content_page.h"

#include "api/home/home_assets.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "pages/home/activity_page_icons.h"
#include "pages/home/activity_page_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The position in this list is the tab index used throughout: painting and hit testing take their
// count from it, and rebuildCards() treats index 2 as "视频". Reordering the names means changing
// that number too.
const QStringList &activityContentTabNames()
{
    static const QStringList names = { QStringLiteral("全部"), QStringLiteral("图文"), QStringLiteral("视频") };
    return names;
}

// Three equal tabs; the selected one is bold with an underline.
class ActivityContentTabRow final : public QWidget {
public:
    ActivityContentTabRow(ActivityContentPage *page)
        : m_page(page)
    {
        setObjectName(QStringLiteral("activity-content-tabs"));
        setFixedHeight(ActivityPageStyle::standard().tabHeight);
        // Without a focus policy the row would never get the key presses that keyPressEvent()
        // handles.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ActivityPageStyle &style = ActivityPageStyle::standard();
        QPainter painter(this);
        painter.fillRect(rect(), style.section);
        const int count = int(activityContentTabNames().size());
        for (int i = 0; i < count; ++i) {
            // Multiplying before dividing spreads the rounding over the cells. At a width of 100
            // they start at 0, 33 and 66 and are 33 wide; the leftover last pixel is covered by
            // the fill above.
            const QRect cell(width() * i / count, 0, width() / count, height());
            const bool selected = i == m_page->selectedTab();
            const NuvoTextStyle &text = selected ? style.tabSelected : style.tabUnselected;
            painter.setFont(text.font);
            painter.setPen(text.color);
            painter.drawText(cell, Qt::AlignCenter, activityContentTabNames()[i]);
            if (selected) {
                const QRect line(cell.center().x() - style.tabIndicatorWidth / 2, cell.bottom() - style.tabIndicatorHeight - 4,
                    style.tabIndicatorWidth, style.tabIndicatorHeight);
                painter.fillRect(line, style.accent);
            }
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const int count = int(activityContentTabNames().size());
        // Scales the click position to an index: x = 150 in a width of 300 gives 150 × 3 / 300 =
        // 1. The max() prevents a division by zero and the clamp keeps the result a valid tab.
        m_page->selectTab(std::clamp(int(event->position().x()) * count / std::max(1, width()), 0, count - 1));
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The arrows stop at the ends instead of wrapping: Right on index 2 gives min(2, 3) = 2,
        // which selectTab() ignores as unchanged. Other keys go to the base class, so the parents
        // can still handle them.
        if (event->key() == Qt::Key_Left)
            m_page->selectTab(std::max(0, m_page->selectedTab() - 1));
        else if (event->key() == Qt::Key_Right)
            m_page->selectTab(std::min(int(activityContentTabNames().size()) - 1, m_page->selectedTab() + 1));
        else
            QWidget::keyPressEvent(event);
    }

private:
    // Not owned. The page holds this row in its widget tree and so outlives it.
    ActivityContentPage *m_page;
};

// The colour is set through the palette, on a copy that is then handed back, because palette()
// returns a const reference.
QLabel *activityContentLabel(const QString &text, const NuvoTextStyle &style)
{
    auto *label = new NuvoLabel(text);
    label->setFont(style.font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// The picture is drawn once at this size; the label does not follow a later change of the icon.
QLabel *activityContentIcon(const QIcon &icon, int size)
{
    auto *label = new NuvoLabel;
    label->setPixmap(icon.pixmap(size, size));
    return label;
}

// Only the author, text, image height and play badge vary between cards; the time, picture and
// counts are the same for each. The card has no parent until the caller adds it to a layout.
QWidget *activityContentCard(const QString &author, const QString &text, int imageHeight, bool playBadge)
{
    const ActivityPageStyle &style = ActivityPageStyle::standard();
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("activity-content-card"));
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, style.section);
    card->setPalette(palette);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, style.cardPadding);
    layout->setSpacing(style.cardSpacing);

    auto *top = new QHBoxLayout;
    top->addWidget(activityContentIcon(NuvoIcons::icon(NuvoIconShape::Person, style.muted, style.authorIcon), style.authorIcon));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(activityContentLabel(author, style.heading));
    names->addWidget(activityContentLabel(QStringLiteral("10分钟前 发布"), style.small));
    top->addLayout(names, 1);
    layout->addLayout(top);
    layout->addWidget(activityContentLabel(text, style.body));

    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    auto *image = new NuvoNetworkImage(options);
    image->setObjectName(QStringLiteral("activity-content-image"));
    image->setUrl(HomeAssets::banner());
    image->setFixedHeight(imageHeight);
    if (playBadge) {
        auto *badge = activityContentIcon(
            ActivityPageIcons::icon(ActivityPageIconShape::Play, style.onAccent, style.playBadge), style.playBadge);
        badge->setObjectName(QStringLiteral("activity-content-play"));
        // A layout set on the image itself makes the badge its child, so the badge is drawn
        // centred on top of the picture instead of below it.
        auto *over = new QVBoxLayout(image);
        over->addWidget(badge, 0, Qt::AlignCenter);
    }
    layout->addWidget(image);

    auto *counts = new QHBoxLayout;
    counts->setSpacing(style.countSpacing);
    // Captures by reference, which is fine because it is called only inside this function, while
    // style and counts exist.
    const auto addCount = [&](const QIcon &icon, const QString &value) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(activityContentIcon(icon, style.countIcon));
        pair->addWidget(activityContentLabel(value, style.small));
        counts->addLayout(pair);
    };
    addCount(NuvoIcons::icon(NuvoIconShape::Heart, style.muted, style.countIcon), QStringLiteral("1.2k"));
    addCount(NuvoIcons::icon(NuvoIconShape::ChatBubble, style.muted, style.countIcon), QStringLiteral("128"));
    addCount(NuvoIcons::icon(NuvoIconShape::Share, style.muted, style.countIcon), QStringLiteral("45"));
    // Takes up the spare width, so the three counts stay together on the left.
    counts->addStretch(1);
    layout->addLayout(counts);
    return card;
}

} // namespace

ActivityContentPage::ActivityContentPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("activity-content-page"));
    const ActivityPageStyle &style = ActivityPageStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("精选参与内容");
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    frame->setBackAction([this] {
        // m_back is looked up at each press, so it can be set after the page is built; while it is
        // empty the back action does nothing.
        if (m_back)
            m_back();
    });
    // The body: the tabs over the scrolling cards.
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new ActivityContentTabRow(this);
    layout->addWidget(m_tabs);

    auto *list = new QWidget;
    m_cards = new QVBoxLayout(list);
    m_cards->setContentsMargins(style.cardSpacing, style.cardSpacing, style.cardSpacing, style.cardSpacing);
    m_cards->setSpacing(style.cardSpacing);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    frame->setBody(body);
    // Has to come after m_cards is created, because rebuildCards() uses it straight away.
    rebuildCards();
}

// Ignores an index out of range and the tab already selected, so callers need no checks and
// clicking the same tab again does not rebuild the cards.
void ActivityContentPage::selectTab(int index)
{
    if (index == m_selectedTab || index < 0 || index >= activityContentTabNames().size())
        return;
    m_selectedTab = index;
    m_tabs->update();
    rebuildCards();
}

void ActivityContentPage::rebuildCards()
{
    // takeAt() hands over the layout item but not the widget in it, so the two are deleted
    // separately. The stretch at the end has no widget, hence the check. The loop ends when the
    // layout is empty and takeAt() returns null.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const ActivityPageStyle &style = ActivityPageStyle::standard();
    // On the video tab the first card gets the video image height and the play badge. The second
    // card is built the same way for each tab.
    const bool video = m_selectedTab == 2;
    m_cards->addWidget(activityContentCard(QStringLiteral("rada"),
        QStringLiteral("周末去了郊外的野生菌基地，发现了超级多的美味松茸！徒步林间真的很治愈。"),
        video ? style.videoImageHeight : style.imageHeight, video));
    m_cards->addWidget(activityContentCard(QStringLiteral("devezE"),
        QStringLiteral("帐篷搭好了，篝火也生起来了！秋夜露营温度刚刚好。"), style.imageHeight, false));
    // Keeps the cards at the top when they do not fill the height. It is an item of the layout
    // too, so the loop above removes it before the next build.
    m_cards->addStretch(1);
}
