/*
 * Builds the frame of a detail page around a bar of its own. frameOptions() makes the bar before
 * the base class exists, and the constructor then takes it back from topBar() and puts the back
 * button and the optional action into its row. The full title lives in the label's accessible
 * name, because the visible text is cut again on each resize. A click on back goes to the first
 * taker of three: the page's back action, a listener of backRequested, or the navigation.
 */
#include "components/mine/mine_detail_scaffold.h"

#include "components/common/navigation_back.h"
#include "components/common/nuvo_app_bar_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QToolButton>

// The bar lays the title out over its full width so it stays centred whatever sits at either end.
class MineDetailScaffold::AppBar final : public QWidget {
public:
    AppBar(const QString &title, QWidget *parent)
        : QWidget(parent)
    {
        const MineStyle &style = MineStyle::standard();
        setObjectName(QStringLiteral("mine-detail-app-bar"));
        // The hairline is part of the fixed height, and the row's bottom margin below keeps the
        // ends off it.
        setFixedHeight(style.settings.appBarHeight + style.settings.appBarDivider);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A child of the bar but not in its row: relayoutTitle() places it by hand, so the ends
        // cannot push it off centre.
        m_title = new NuvoLabel(title, this);
        m_title->setObjectName(QStringLiteral("mine-detail-title"));
        m_title->setTextFormat(Qt::PlainText);
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setFont(style.settings.appBarTitle.font);
        m_title->setStyleSheet(style.settings.appBarTitle.styleSheet());
        m_ends = new QHBoxLayout;
        m_ends->setContentsMargins(0, 0, 0, style.settings.appBarDivider);
        m_ends->setSpacing(0);
        setLayout(m_ends);
    }

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QHBoxLayout *ends() const { return m_ends; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        relayoutTitle();
    }

    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &style = MineStyle::standard();
        QPainter painter(this);
        painter.fillRect(rect(), style.surface);
        painter.fillRect(QRect(0, height() - style.settings.appBarDivider, width(), style.settings.appBarDivider), style.hairline);
    }

private:
    void relayoutTitle()
    {
        // As wide as the free room on the narrower side allows, so the title never runs under an end.
        int left = 0;
        int right = width();
        // Finds the free span between the ends. The stretch has no widget and a hidden back button
        // takes no room, so both are skipped. QRect::right() is the last pixel inside, hence the +
        // 1.
        for (int i = 0; i < m_ends->count(); ++i) {
            QWidget *w = m_ends->itemAt(i)->widget();
            if (!w || w->isHidden())
                continue;
            if (w->geometry().center().x() < width() / 2)
                left = std::max(left, w->geometry().right() + 1);
            else
                right = std::min(right, w->geometry().left());
        }
        // Half the title's width, limited by the tighter side. In a bar 400 wide with ends up to
        // 48 and from 340, it is min(152, 140) = 140, so the title runs from 60 to 340. The outer
        // max gives an empty title instead of a negative width when an end crosses the middle.
        const int half = std::max(0, std::min(width() / 2 - left, right - width() / 2));
        const int barHeight = height() - MineStyle::standard().settings.appBarDivider;
        m_title->setGeometry(width() / 2 - half, 0, 2 * half, barHeight);
        // Cuts from the full title, not from the text on show, so a title shortened in a narrow
        // window grows back in a wider one.
        const QFontMetrics metrics(m_title->font());
        m_title->setText(metrics.elidedText(m_fullTitle(), Qt::ElideRight, 2 * half));
    }

    QString m_fullTitle() const { return m_title->accessibleName().isEmpty() ? m_title->text() : m_title->accessibleName(); }

    QLabel *m_title = nullptr;
    QHBoxLayout *m_ends = nullptr;
};

// Static because it runs in the base class initializer, before any member of the scaffold is set.
NuvoScreenFrameOptions MineDetailScaffold::frameOptions(const MineDetailScaffoldOptions &options)
{
    NuvoScreenFrameOptions frame;
    frame.bar = NuvoScreenFrameOptions::Bar::custom;
    frame.topBar = new AppBar(options.title, nullptr);
    frame.background = MineStyle::standard().pageBackground;
    frame.key = options.key;
    return frame;
}

// The cast holds only while frameOptions() puts an AppBar, and nothing else, in the frame's top
// bar.
MineDetailScaffold::MineDetailScaffold(MineDetailScaffoldOptions options, QWidget *parent)
    : NuvoScreenFrame(frameOptions(options), parent)
    , m_bar(static_cast<AppBar *>(topBar()))
{
    const MineStyle &style = MineStyle::standard();
    const NuvoAppBarStyle &barStyle = NuvoAppBarStyle::standard();

    m_bar->titleLabel()->setAccessibleName(options.title);
    QHBoxLayout *ends = m_bar->ends();
    m_back = new QToolButton(m_bar);
    m_back->setObjectName(QStringLiteral("mine-detail-back"));
    m_back->setAutoRaise(true);
    m_back->setStyleSheet(barStyle.leadingButtonStyleSheet());
    m_back->setFixedSize(style.settings.appBarLeadingWidth, style.settings.appBarHeight);
    m_back->setIconSize(QSize(style.settings.appBarIconSize, style.settings.appBarIconSize));
    m_back->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronLeft, style.ink, style.settings.appBarIconSize));
    m_back->setToolTip(QStringLiteral("返回"));
    m_back->setAccessibleName(QStringLiteral("返回"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setVisible(options.canPop);
    NavigationBack::markButton(m_back);
    // The choice is made at click time, so a page may connect backRequested after the scaffold is
    // built.
    connect(m_back, &QToolButton::clicked, this, [this] {
        // A page that does not say what its back button does is popped by the navigation that shows it.
        if (hasBackAction())
            back();
        else if (isSignalConnected(QMetaMethod::fromSignal(&MineDetailScaffold::backRequested)))
            Q_EMIT backRequested();
        else
            NavigationBack::requestPop(this);
    });
    ends->addWidget(m_back, 0, Qt::AlignVCenter);
    ends->addStretch(1);
    if (options.action) {
        m_action = options.action;
        // The holder carries the inset around the action. Only an unset actionInset gets the
        // default; zero margins passed in are kept as zero.
        auto *holder = new QWidget(m_bar);
        holder->setObjectName(QStringLiteral("mine-detail-action"));
        auto *holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(options.actionInset.value_or(QMargins(0, 0, style.settings.defaultActionInset, 0)));
        holderLayout->setSpacing(0);
        holderLayout->addWidget(m_action);
        ends->addWidget(holder, 0, Qt::AlignVCenter);
    }

    // A page without a body gets an empty widget, so setBody() is not handed null.
    setBody(options.body ? options.body : new QWidget);
    if (options.bottomBar)
        setBottomBar(options.bottomBar);
}

MineDetailScaffold *MineDetailScaffold::on(QWidget *page, MineDetailScaffoldOptions options)
{
    auto *scaffold = new MineDetailScaffold(std::move(options), page);
    fillPage(page, scaffold);
    return scaffold;
}

// Reads the accessible name, since the label's text may end in an ellipsis.
QString MineDetailScaffold::title() const
{
    return m_bar->titleLabel()->accessibleName();
}
