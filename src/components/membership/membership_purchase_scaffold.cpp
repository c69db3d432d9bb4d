#include "components/membership/membership_purchase_scaffold.h"

#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_view_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

MembershipPurchaseScaffold::MembershipPurchaseScaffold(MembershipPurchaseScaffoldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = m_options.title;
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    m_appBar = frame->appBar();
    m_appBar->setLeadingTooltip(QStringLiteral("返回"));
    connect(m_appBar, &NuvoSecondaryAppBar::leadingPressed, this, &MembershipPurchaseScaffold::goBack);

    m_scroll = new QScrollArea;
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
    m_scroll->viewport()->installEventFilter(this);
    frame->setBody(m_scroll);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &MembershipPurchaseScaffold::goBack);
}

bool MembershipPurchaseScaffold::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport's own size counts, known only once the scroll area was laid out.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitColumn();
    return QWidget::eventFilter(watched, event);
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
