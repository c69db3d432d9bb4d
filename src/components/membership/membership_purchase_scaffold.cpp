#include "components/membership/membership_purchase_scaffold.h"

#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_view_style.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

MembershipPurchaseScaffold::MembershipPurchaseScaffold(MembershipPurchaseScaffoldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, style.pageBackground);
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new NuvoSecondaryAppBar(m_options.title, this);
    m_appBar->setLeadingTooltip(QStringLiteral("返回"));
    connect(m_appBar, &NuvoSecondaryAppBar::leadingPressed, this, &MembershipPurchaseScaffold::goBack);
    layout->addWidget(m_appBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *viewport = new QWidget;
    viewport->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(viewport);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(viewport);
    m_column->setMaximumWidth(style.contentMaxWidth);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(style.contentSpacing, style.contentSpacing, style.contentSpacing, style.contentSpacing);
    column->setSpacing(style.contentGap);
    for (QWidget *view : std::as_const(m_options.content)) {
        if (view)
            column->addWidget(view);
    }
    m_options.content.clear();
    column->addStretch(1);
    centring->addWidget(m_column, 1, Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(viewport);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &MembershipPurchaseScaffold::goBack);
}

void MembershipPurchaseScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumn();
}

void MembershipPurchaseScaffold::fitColumn()
{
    // The column fills the width up to its maximum, then stays centred.
    const int available = m_scroll->viewport()->width();
    m_column->setFixedWidth(std::min(available, MembershipViewStyle::standard().contentMaxWidth));
}

void MembershipPurchaseScaffold::goBack()
{
    const bool canPop = m_navigation.canPop && m_navigation.canPop();
    const auto openCenter = [this] {
        if (m_navigation.openCenter)
            m_navigation.openCenter();
    };
    if (m_options.backToCenter || (m_options.backToCenterWhenRoot && !canPop)) {
        openCenter();
        return;
    }
    if (m_options.onBack) {
        m_options.onBack();
        return;
    }
    if (canPop && m_navigation.pop)
        m_navigation.pop();
    else
        openCenter();
}
