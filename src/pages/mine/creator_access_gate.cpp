/*
 * Puts one of three views into a single async body according to the view model's access state: the
 * guarded screen, a spinner or a refusal. The spinner and the refusal are built up front in the
 * constructor, while the guarded screen comes from the factory on the first grant. Every state
 * change goes through render(), which reads the state back from the view model instead of using
 * the value it is notified with.
 */
#include "pages/mine/creator_access_gate.h"

#include "components/common/async_body.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_spinner.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_access_gate_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kRefusalIconSize = 56;

} // namespace

CreatorAccessGate::CreatorAccessGate(std::unique_ptr<CreatorAccessGateViewModel> viewModel,
    QPointer<PageNavigation> navigation, ChildFactory child, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_factory(std::move(child))
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("creator-access-gate"));
    const MineStyle &mine = MineStyle::standard();
    m_body = NuvoScreenFrame::on(this, NuvoScreenFrameOptions::noBar(mine.pageBackground))->asyncBody();
    m_spinner = new QWidget;
    m_spinner->setObjectName(QStringLiteral("creator-access-checking"));
    auto *spinnerColumn = new QVBoxLayout(m_spinner);
    spinnerColumn->addWidget(
        new NuvoSpinner(mine.settings.spinnerSize * 2, mine.settings.spinnerStroke + 1, mine.brand), 0, Qt::AlignCenter);
    m_body->setLoadingView(m_spinner);
    m_refusal = buildRefusal();
    m_body->setErrorView(m_refusal);
    // Comes after m_body has its loading and error views, because render() switches between them.
    m_viewModel->subscribe(this, [this](const CreatorAccess &) { render(); });
}

CreatorAccessGate::~CreatorAccessGate() = default;

QWidget *CreatorAccessGate::current() const
{
    return m_body->currentView();
}

QWidget *CreatorAccessGate::buildRefusal()
{
    const MineStyle &mine = MineStyle::standard();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(mine.home.dialogPadding, 0, mine.home.dialogPadding, 0);
    column->setSpacing(mine.home.cardPadding);
    // One part of the spare height goes above the block and two parts below (the stretch of 2 at
    // the end), so it sits above the middle: 300 spare pixels split into about 100 and 200.
    column->addStretch(1);
    auto *icon = new NuvoLabel(body);
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::PersonOff, mine.muted, kRefusalIconSize).pixmap(kRefusalIconSize, kRefusalIconSize));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new NuvoLabel(QStringLiteral("当前账号不是有效UP主"), body);
    title->setObjectName(QStringLiteral("creator-access-refused-title"));
    title->setFont(mine.home.errorTitle.font);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *text = new NuvoLabel(QStringLiteral("创作者身份尚未生效，无法使用该功能。"), body);
    text->setFont(mine.home.body.font);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(mine.muted.name()));
    column->addWidget(text);
    auto *back = new QPushButton(QStringLiteral("返回我的"), body);
    back->setObjectName(QStringLiteral("creator-access-back"));
    NuvoTheme::setButtonKind(back, NuvoButtonKind::Outlined);
    back->setMaximumWidth(mine.home.qrDialogMaxWidth);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_navigation)
            m_navigation->go(QStringLiteral("/mine"));
    });
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(2);

    MineDetailScaffoldOptions frame;
    frame.body = body;
    // The refusal offers its own button as the way out, so the scaffold is told it can't pop.
    frame.canPop = false;
    frame.key = QStringLiteral("creator-access-refused");
    auto *scaffold = new MineDetailScaffold(std::move(frame));
    scaffold->setObjectName(QStringLiteral("creator-access-refused"));
    return scaffold;
}

void CreatorAccessGate::render()
{
    switch (m_viewModel->state()) {
    case CreatorAccess::Granted:
        // m_child is a QPointer, so the factory runs again only if the screen has been destroyed
        // since. Checking and Refused leave m_child alone, and a later grant shows the same widget
        // with its state kept. If there is no factory, or it returns null, the body keeps the view
        // it had.
        if (!m_child && m_factory)
            m_child = m_factory();
        if (m_child)
            m_body->showContent(m_child);
        break;
    case CreatorAccess::Checking:
        m_body->showLoading();
        break;
    case CreatorAccess::Refused:
        // The text is empty because the refusal view carries its own fixed wording.
        m_body->showError(QString());
        break;
    }
}
