/*
 * Builds the frame around a companion page: a NuvoScreenFrame whose body is a column of progress
 * line, failure banner and page content, with an optional strip as bottom bar. The constructor
 * creates all parts once and leaves the progress line and the banner hidden; from then on
 * setCommandState alone shows or hides them. Clicking "知道了" only emits dismissRequested, so the
 * banner stays until the page calls setCommandState again without a failure. The refresh helpers
 * at the end build the bar's button and can tie one callback to both a click and the keyboard.
 */
#include "components/companion/companion_scaffold.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "api/client/failure_text.h"

#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The banner's light green box.
class CompanionBanner final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The box is inset from the widget by 12 at the sides, 8 above and 4 below, which leaves the
    // gap to its neighbours inside the widget itself. A widget of 400 by 100 gets a box from (12,
    // 8) to (388, 96). The banner layout's margins count from the widget's edge, so they have to
    // stay larger than these insets.
    void paintEvent(QPaintEvent *) override
    {
        const CompanionStyle &style = CompanionStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.bannerFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(12, 8, -12, -4), 12, 12);
    }
};

// The white strip of the bottom view.
class CompanionBottomStrip final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CompanionStyle &style = CompanionStyle::standard();
        QPainter painter(this);
        painter.fillRect(rect(), style.surface);
        // Painted after the fill, which would otherwise cover this one-pixel line at the top edge.
        painter.fillRect(QRect(0, 0, width(), 1), style.surfaceBorder);
    }
};

} // namespace

CompanionScaffold::CompanionScaffold(CompanionScaffoldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_showsCommandError(options.showsCommandError)
{
    const CompanionStyle &style = CompanionStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = options.title;
    frameOptions.background = style.pageBackground;
    frameOptions.key = options.key;
    m_frame = NuvoScreenFrame::on(this, frameOptions);
    for (QWidget *action : options.actions)
        m_frame->appBar()->addAction(action);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companion-scaffold-column"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("companion-command-progress"));
    // An equal minimum and maximum of 0 turns the bar into a busy indicator, as a command reports
    // no percentage here.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(style.progressHeight);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; }"
                                             "QProgressBar::chunk { background: %1; }")
                                  .arg(style.accent.name()));
    // A layout gives hidden widgets no room, so the body starts right under the bar while nothing
    // runs.
    m_progress->hide();
    layout->addWidget(m_progress);

    m_banner = new CompanionBanner;
    m_banner->setObjectName(QStringLiteral("companion-command-banner"));
    auto *banner = new QVBoxLayout(m_banner);
    banner->setContentsMargins(28, 20, 28, 12);
    banner->setSpacing(4);
    m_bannerText = new NuvoLabel;
    m_bannerText->setObjectName(QStringLiteral("companion-command-banner-text"));
    m_bannerText->setWordWrap(true);
    m_bannerText->setFont(style.bannerText.font);
    m_bannerText->setStyleSheet(style.bannerText.styleSheet());
    banner->addWidget(m_bannerText);
    auto *dismiss = new QPushButton(QStringLiteral("知道了"));
    dismiss->setObjectName(QStringLiteral("companion-command-dismiss"));
    dismiss->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(dismiss, NuvoButtonKind::Text);
    connect(dismiss, &QPushButton::clicked, this, &CompanionScaffold::dismissRequested);
    banner->addWidget(dismiss, 0, Qt::AlignRight);
    m_banner->hide();
    layout->addWidget(m_banner);

    m_body = options.body ? options.body : new QWidget;
    layout->addWidget(m_body, 1);
    m_frame->setBody(column);
    if (options.bottom) {
        auto *strip = new CompanionBottomStrip;
        strip->setObjectName(QStringLiteral("companion-scaffold-bottom"));
        auto *stripLayout = new QVBoxLayout(strip);
        stripLayout->setContentsMargins(16, 10, 16, 10);
        stripLayout->addWidget(options.bottom);
        m_frame->setBottomBar(strip);
    }
}

NuvoSecondaryAppBar *CompanionScaffold::appBar() const
{
    return m_frame->appBar();
}

// Progress and banner never show together: a failure handed in while a command runs is held back,
// and it appears only once running is false and the page asked for the banner. A null failure
// hides the banner.
void CompanionScaffold::setCommandState(bool running, const std::exception_ptr &failure)
{
    m_progress->setVisible(running);
    const bool failed = m_showsCommandError && !running && failure;
    if (failed)
        m_bannerText->setText(failureText(failure, FailureTextDomain::companion));
    // Shown after the text is set, so the banner does not come up with the previous message.
    m_banner->setVisible(failed);
}

bool CompanionScaffold::progressShown() const
{
    // isHidden tells whether the line itself was hidden; isVisible would also be false while the
    // page around it is not on screen.
    return !m_progress->isHidden();
}

bool CompanionScaffold::bannerShown() const
{
    return !m_banner->isHidden();
}

QString CompanionScaffold::bannerText() const
{
    // Keeps the last failure's text after the banner is hidden, so ask bannerShown first when the
    // current state matters.
    return m_bannerText->text();
}

QToolButton *companionRefreshButton(const QString &tooltip, const QString &key)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, CompanionStyle::standard().cardTitle.color, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(nuvoPlainToolTip(tooltip));
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The button comes back without a parent and the caller has to place it, while the shortcut
// belongs to the page. The callback must not be empty, since calling an empty std::function
// throws.
QToolButton *companionRefreshAction(QWidget *page, const QString &key, const QString &tooltip, std::function<void()> refresh)
{
    QToolButton *button = companionRefreshButton(tooltip, key);
    // This connection takes a copy, as the callback is needed again for the shortcut; only the
    // last use may move it. With the page as context, both connections end when it is destroyed.
    QObject::connect(button, &QToolButton::clicked, page, refresh);
    auto *pull = new QShortcut(QKeySequence::Refresh, page);
    // The key works while the focus is on the page or a widget inside it, not anywhere in the
    // window.
    pull->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(pull, &QShortcut::activated, page, std::move(refresh));
    return button;
}
