#include "components/discover/discover_tab_views.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/discover/discover_page_style.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/discover/discover_tab_presentation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class DiscoverSkeletonBlock final : public QWidget {
public:
    explicit DiscoverSkeletonBlock(int height, QWidget *parent)
        : QWidget(parent)
    {
        // Only the height is fixed; the width follows the column the block is placed in.
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const DiscoverPageStyle &s = DiscoverPageStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.skeleton);
        painter.drawRoundedRect(rect(), s.skeletonRadius, s.skeletonRadius);
    }
};

QLabel *discoverIconLabel(NuvoIconShape shape, const QColor &color, int size, QWidget *parent)
{
    auto *icon = new NuvoLabel(parent);
    icon->setPixmap(NuvoIcons::icon(shape, color, size).pixmap(size, size));
    // Keeps the layout from stretching the label beyond its icon, so spare width goes to the text
    // beside it.
    icon->setFixedSize(size, size);
    return icon;
}

// Wrapping is on for every label made here; a caller that needs a single line has to turn it off.
QLabel *discoverTextLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setFont(style.font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

} // namespace

QWidget *DiscoverTabViews::notice(const QString &message, std::function<void()> onRetry)
{
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("discover-notice"));
    // Lets a plain widget paint the background and rounded corners given by its style sheet.
    row->setAttribute(Qt::WA_StyledBackground);
    // The selector names the row itself, so the background is not inherited by the labels and the
    // button inside it.
    row->setStyleSheet(QStringLiteral("#discover-notice { background: %1; border-radius: %2px; }")
                           .arg(s.noticeBackground.name())
                           .arg(s.noticeRadius));
    auto *layout = new QHBoxLayout(row);
    // With a padding of 12 the left margin is 12 px and the other three are 6 px.
    layout->setContentsMargins(s.noticePadding, s.noticePadding / 2, s.noticePadding / 2, s.noticePadding / 2);
    layout->setSpacing(8);
    layout->addWidget(discoverIconLabel(NuvoIconShape::Info, s.noticeIcon, 18, row));
    QLabel *text = discoverTextLabel(message, s.notice, row);
    text->setObjectName(QStringLiteral("discover-notice-text"));
    // The stretch gives the message all the spare width, which pushes the retry button to the
    // right edge.
    layout->addWidget(text, 1);
    auto *retry = new QPushButton(DiscoverTabPresentation::kRetryText, row);
    retry->setObjectName(QStringLiteral("discover-notice-retry"));
    NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
    // onRetry is called without a check, so the caller must pass a callable function; an empty one
    // would throw on the click.
    QObject::connect(retry, &QPushButton::clicked, row, [onRetry = std::move(onRetry)] { onRetry(); });
    layout->addWidget(retry);
    return row;
}

// Stacks one block per height, from top to bottom, with gap between them; an empty list gives an
// empty column. key becomes the object name by which the column can be found.
QWidget *DiscoverTabViews::skeleton(const QList<int> &heights, int gap, const QString &key)
{
    auto *column = new QWidget;
    column->setObjectName(key);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    for (const int height : heights)
        layout->addWidget(new DiscoverSkeletonBlock(height, column));
    return column;
}

QWidget *DiscoverTabViews::postSkeleton()
{
    // Three blocks of uneven height with two gaps of 12 px come to 180 + 220 + 180 + 24 = 604 px.
    return skeleton({ 180, 220, 180 }, DiscoverPageStyle::standard().postSkeletonGap,
        QStringLiteral("discover-post-skeleton"));
}

QWidget *DiscoverTabViews::communitySkeleton()
{
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    // Three equal blocks of 80 px and two gaps of 10 px come to 260 px.
    return skeleton({ s.communitySkeletonHeight, s.communitySkeletonHeight, s.communitySkeletonHeight },
        s.communitySkeletonGap, QStringLiteral("discover-community-skeleton"));
}

QWidget *DiscoverTabViews::error(std::function<void()> onReload)
{
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("discover-error"));
    auto *layout = new QVBoxLayout(view);
    layout->setSpacing(12);
    // Together with the equal stretch at the end, this keeps the icon, text and button vertically
    // centred at any height.
    layout->addStretch(1);
    layout->addWidget(discoverIconLabel(NuvoIconShape::CloudOff, s.errorIcon, s.errorIconSize, view), 0, Qt::AlignHCenter);
    QLabel *text = discoverTextLabel(DiscoverTabPresentation::kErrorText, s.errorText, view);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *reload = new QPushButton(DiscoverTabPresentation::kReloadText, view);
    reload->setObjectName(QStringLiteral("discover-reload"));
    NuvoTheme::setButtonKind(reload, NuvoButtonKind::Filled);
    // The fixed policy keeps the button at its preferred size instead of filling the view; the
    // minimum below widens a short caption to 160 px.
    reload->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    reload->setMinimumWidth(160);
    // As with the notice, the function is called unchecked and must not be empty.
    QObject::connect(reload, &QPushButton::clicked, view, [onReload = std::move(onReload)] { onReload(); });
    layout->addWidget(reload, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

QWidget *DiscoverTabViews::emptyText(const QString &text)
{
    QLabel *label = discoverTextLabel(text, DiscoverPageStyle::standard().emptyText, nullptr);
    label->setObjectName(QStringLiteral("discover-empty"));
    label->setAlignment(Qt::AlignCenter);
    // Reserves room even for a single line, and the centred alignment places the text in the
    // middle of it.
    label->setMinimumHeight(240);
    return label;
}

QWidget *DiscoverTabViews::sectionTitle(const QString &text)
{
    QLabel *label = discoverTextLabel(text, DiscoverPageStyle::standard().sectionTitle, nullptr);
    // Undoes the wrapping that discoverTextLabel turns on, so a title stays on one line.
    label->setWordWrap(false);
    return label;
}
