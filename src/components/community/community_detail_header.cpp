/*
 * Builds the head of a community's page: a cover picture under a shade that carries buttons and
 * texts, then the sort tabs, then an entry row held to the content width. The constructor makes
 * the widgets and forwards their clicks as signals; setContent fills them and can be called again
 * for each new state. Heights flow upwards: CommunityDetailLines reports the height of its cut
 * lines for a width, the shade's layout adds them up, and CommunityCoverBox makes the cover's
 * height from the sum.
 */
#include "components/community/community_detail_header.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/community/community_card_text.h"
#include "components/community/community_detail_style.h"
#include "components/post/post_feed_card_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

// Far above the margins' stretch: the column takes every pixel up to its maximum width before they take any.
constexpr int kCommunityColumnStretch = 1000;

// A label of at most a few lines, the last one cut with an ellipsis, at whatever width it is given.
class CommunityDetailLines final : public NuvoLabel {
public:
    CommunityDetailLines(const NuvoTextStyle &style, int maxLines, QWidget *parent = nullptr)
        : NuvoLabel(parent)
        , m_maxLines(maxLines)
    {
        setFont(style.font);
        setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style.color.name(QColor::HexArgb)));
        // With the width ignored, a long name does not push the header wider; it is cut to the
        // width the layout gives.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextInteractionFlags(Qt::NoTextInteraction);
    }

    // The whole text stays in m_full because the label's own text holds just the cut lines; a
    // later, wider layout could not win the lost words back from it.
    void setFullText(const QString &text)
    {
        m_full = text;
        relayout();
    }
    [[nodiscard]] const QString &fullText() const { return m_full; }

    // Layouts ask for heightForWidth only where this is true; without it the lines would get a
    // height that does not follow the width.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The height of the lines as drawn: a line whose glyphs come from a fallback font (Chinese in a Latin
    // family) is as tall as that font's ascent and descent, more than the family's own line spacing.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // Breaks the text as relayout does, but at the offered width instead of the current one,
        // so the height fits the lines that will be set once that width is applied.
        const QStringList lines = PostFeedCardLayout::elidedLines(m_full, font(), std::max(1, width), m_maxLines);
        // An empty text is measured as one blank, so it still claims the height of a line.
        const QString shown = lines.isEmpty() ? QStringLiteral(" ") : lines.join(u'\n');
        const QMargins margins = contentsMargins();
        const int room = std::max(1, width - margins.left() - margins.right());
        return fontMetrics().boundingRect(QRect(0, 0, room, QWIDGETSIZE_MAX), int(alignment()), shown).height()
            + margins.top() + margins.bottom();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    void relayout()
    {
        const QStringList lines = PostFeedCardLayout::elidedLines(m_full, font(), std::max(1, width()), m_maxLines);
        const QString shown = lines.join(u'\n');
        // Many resizes leave the breaks where they were; setting the text only when it differs
        // spares the label needless work.
        if (shown != text())
            setText(shown);
        // Needed even when the shown lines are the same: heightForWidth works from m_full, whose
        // lines at another width may have changed.
        updateGeometry();
    }

    QString m_full;
    int m_maxLines;
};

namespace {

// The brand-green shade over the cover picture, from light at the top to nearly solid at the foot.
class CommunityCoverShade final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A parent paints before its children, so the gradient lies over the picture below this widget
    // but under the buttons and texts inside it.
    void paintEvent(QPaintEvent *) override
    {
        const CommunityDetailStyle &s = CommunityDetailStyle::standard();
        QPainter painter(this);
        QLinearGradient shade(rect().topLeft(), rect().bottomLeft());
        shade.setColorAt(0, s.coverTop);
        shade.setColorAt(1, s.coverBottom);
        painter.fillRect(rect(), shade);
    }
};

// The cover: the picture filling the box under the shade, which carries the buttons and texts.
class CommunityCoverBox final : public QWidget {
public:
    // Takes over the image and the shade, which are created without a parent. They are siblings
    // filling the same box, so the raise is what puts the shade in front of the picture.
    CommunityCoverBox(NuvoNetworkImage *image, QWidget *shade, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_image(image)
        , m_shade(shade)
    {
        image->setParent(this);
        shade->setParent(this);
        shade->raise();
        setMinimumHeight(CommunityDetailStyle::standard().coverMinHeight);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // No layout holds the shade in this box, so its wishes are asked for by hand. The texts
        // can make the cover taller than coverMinHeight but not lower.
        const int wanted = m_shade->layout() ? m_shade->layout()->totalHeightForWidth(width) : 0;
        return std::max(CommunityDetailStyle::standard().coverMinHeight, wanted);
    }
    // The height depends on the width, so the hint names a nominal width together with the height
    // worked out for it.
    [[nodiscard]] QSize sizeHint() const override { return { 360, heightForWidth(360) }; }

protected:
    // The picture and the shade are in no layout of this box; without this they would keep their
    // old geometry when it changes size.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_image->setGeometry(rect());
        m_shade->setGeometry(rect());
    }

private:
    NuvoNetworkImage *m_image;
    QWidget *m_shade;
};

QToolButton *communityRoundButton(const QString &name, const QString &tip, QWidget *parent)
{
    const CommunityDetailStyle &s = CommunityDetailStyle::standard();
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(s.roundIcon, s.roundIcon));
    button->setFixedSize(s.roundButton, s.roundButton);
    button->setToolTip(nuvoPlainToolTip(tip));
    // The button shows an icon alone, so this is the name a screen reader can speak.
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    // A radius of half the fixed side turns the square button into a circle.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                              .arg(s.roundButton / 2)
                              .arg(s.roundButtonFill.name(QColor::HexArgb)));
    return button;
}

} // namespace

CommunityDetailHeader::CommunityDetailHeader(QWidget *parent)
    : QWidget(parent)
{
    const CommunityDetailStyle &s = CommunityDetailStyle::standard();
    setObjectName(QStringLiteral("community-detail-header"));
    NuvoNetworkImageOptions imageOptions;
    imageOptions.fit = NuvoBoxFit::Cover;
    imageOptions.maxDiskWidth = s.coverDecodeWidth;
    m_image = new NuvoNetworkImage(imageOptions);
    m_image->setObjectName(QStringLiteral("community-detail-cover-image"));
    auto *shade = new CommunityCoverShade;
    auto *lines = new QVBoxLayout(shade);
    lines->setContentsMargins(s.coverPadding, s.coverPadding, s.coverPadding, s.coverPadding);
    lines->setSpacing(0);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(s.buttonGap);
    m_back = communityRoundButton(QStringLiteral("community-detail-back"), QStringLiteral("返回"), shade);
    m_back->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronLeft, s.onCover, s.roundIcon));
    // Gets no icon here: setContent chooses between camera and hourglass, and its test for a null
    // icon relies on this one being unset.
    m_cover = communityRoundButton(QStringLiteral("community-detail-cover"), QStringLiteral("更换社区封面"), shade);
    m_share = communityRoundButton(QStringLiteral("community-detail-share"), QStringLiteral("分享"), shade);
    m_share->setIcon(NuvoIcons::icon(NuvoIconShape::Share, s.onCover, s.roundIcon));
    m_report = communityRoundButton(QStringLiteral("community-detail-report"), QStringLiteral("举报社区"), shade);
    m_report->setIcon(NuvoIcons::icon(NuvoIconShape::Flag, s.onCover, s.roundIcon));
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    buttons->addWidget(m_cover);
    buttons->addWidget(m_share);
    buttons->addWidget(m_report);
    lines->addLayout(buttons);
    // Takes up the spare height, which keeps the buttons at the top and the texts at the foot;
    // titleGap below it is the least distance between them.
    lines->addStretch(1);
    lines->addSpacing(s.titleGap);

    m_title = new CommunityDetailLines(s.title, 2, shade);
    m_title->setObjectName(QStringLiteral("community-detail-title"));
    lines->addWidget(m_title);
    lines->addSpacing(s.lineGap);
    m_stats = new NuvoLabel(shade);
    m_stats->setObjectName(QStringLiteral("community-detail-stats"));
    m_stats->setFont(s.stats.font);
    m_stats->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(s.stats.color.name(QColor::HexArgb)));
    lines->addWidget(m_stats);
    lines->addSpacing(s.lineGap);
    m_description = new CommunityDetailLines(s.description, 2, shade);
    m_description->setObjectName(QStringLiteral("community-detail-description"));
    lines->addWidget(m_description);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_coverBox = new CommunityCoverBox(m_image, shade);
    layout->addWidget(m_coverBox);

    // The labels must stand in the order of kSorts, since tab indexes are turned into sorts, and
    // sorts into indexes, by position alone.
    m_tabs = new NuvoSecondaryTabBar({ QStringLiteral("最热"), QStringLiteral("最新"), QStringLiteral("精选") }, true);
    m_tabs->setObjectName(QStringLiteral("community-detail-sort"));
    layout->addWidget(m_tabs);

    m_tasksRow = new QWidget;
    m_tasksRow->setMaximumWidth(s.contentMaxWidth);
    // Expanding lets the row grow to the maximum width set above; the stretches on both sides then
    // centre it.
    m_tasksRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *tasks = new QHBoxLayout(m_tasksRow);
    tasks->setContentsMargins(s.sectionPadding, s.sectionPadding / 2, s.sectionPadding, 0);
    tasks->addStretch(1);
    m_tasks = new QToolButton;
    m_tasks->setObjectName(QStringLiteral("community-detail-report-tasks"));
    m_tasks->setText(QStringLiteral("社区举报待办"));
    m_tasks->setIcon(NuvoIcons::icon(NuvoIconShape::CheckCircle, s.accent, s.entryIcon));
    m_tasks->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_tasks->setAutoRaise(true);
    m_tasks->setCursor(Qt::PointingHandCursor);
    m_tasks->setFont(s.entry.font);
    m_tasks->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                               .arg(s.entry.color.name(QColor::HexArgb)));
    tasks->addWidget(m_tasks);
    // The entry keeps to the cards' column: it grows up to its maximum, the margins take the rest.
    auto *column = new QHBoxLayout;
    column->addStretch(1);
    column->addWidget(m_tasksRow, kCommunityColumnStretch);
    column->addStretch(1);
    layout->addLayout(column);
    // Stays hidden until setContent gets a content that asks for the entry.
    m_tasksRow->hide();

    connect(m_back, &QToolButton::clicked, this, &CommunityDetailHeader::backPressed);
    connect(m_cover, &QToolButton::clicked, this, &CommunityDetailHeader::coverPressed);
    connect(m_share, &QToolButton::clicked, this, &CommunityDetailHeader::sharePressed);
    connect(m_report, &QToolButton::clicked, this, &CommunityDetailHeader::reportPressed);
    connect(m_tasks, &QToolButton::clicked, this, &CommunityDetailHeader::reportTasksPressed);
    connect(m_tabs, &NuvoSecondaryTabBar::tabSelected, this, [this](int index) {
        // An index without a sort is dropped instead of reaching at(), which requires a valid one.
        if (index >= 0 && index < kSorts.size())
            Q_EMIT sortSelected(kSorts.at(index));
    });
}

// Posts come first here, the reverse of CommunityCardText::counts. Both parameters are qint64, so
// swapped arguments would compile and show the wrong numbers.
QString CommunityDetailHeader::statsText(qint64 postCount, qint64 memberCount)
{
    return CommunityCardText::compactCount(postCount) + QStringLiteral(" 讨论 · ")
        + CommunityCardText::compactCount(memberCount) + QStringLiteral(" 参与者");
}

// Returns the uncut title as setContent made it, with the leading "# ", whatever part of it fits
// on the screen.
QString CommunityDetailHeader::titleText() const
{
    return m_title->fullText();
}

QString CommunityDetailHeader::statsLabelText() const
{
    return m_stats->text();
}

// Applies the whole state on each call, so no part of an earlier community is left over. The
// picture, the cover icon and the selected tab are touched only when they differ, which lets a
// change of the counts pass without reloading or reselecting anything.
void CommunityDetailHeader::setContent(const CommunityDetailHeaderContent &content)
{
    const CommunityDetailStyle &s = CommunityDetailStyle::standard();
    const CommunitySummary &community = content.community;
    const bool owner = community.viewer.isOwner();
    if (community.coverUrl != m_coverUrl) {
        m_coverUrl = community.coverUrl;
        m_image->setUrl(m_coverUrl);
    }
    m_cover->setVisible(owner);
    // The null test covers the first call, when the busy state may equal the stored one although
    // no icon has been set.
    if (m_coverBusy != content.coverBusy || m_cover->icon().isNull()) {
        m_coverBusy = content.coverBusy;
        m_cover->setIcon(NuvoIcons::icon(
            content.coverBusy ? NuvoIconShape::Hourglass : NuvoIconShape::Camera, s.onCover, s.roundIcon));
    }
    // While a cover change is running the button takes no clicks, so coverPressed cannot be
    // emitted a second time from it.
    m_cover->setEnabled(!content.coverBusy);
    m_share->setVisible(content.canShare);
    // The owner gets the cover button and no report button; everyone else gets the reverse.
    m_report->setVisible(!owner);
    m_title->setFullText(QStringLiteral("# ") + community.name);
    m_stats->setText(statsText(community.postCount, community.memberCount));
    m_description->setFullText(community.description);
    m_description->setVisible(!community.description.isEmpty());
    const int sort = int(kSorts.indexOf(content.sort));
    // A sort without a tab has index -1 and leaves the selection as it was; a tab already selected
    // is not set again.
    if (sort >= 0 && m_tabs->selectedIndex() != sort)
        m_tabs->setSelectedIndex(sort);
    m_tasksRow->setVisible(content.reportTasksEntry);
    // The texts laid out on the cover decide its height; the box places them by hand, so it asks again.
    m_coverBox->updateGeometry();
}
