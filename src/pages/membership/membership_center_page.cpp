/*
 * Draws the membership center from its view model. The header card is built once, while everything
 * below it is thrown away and rebuilt by render() whenever the state changes; followController()
 * runs before that so that the read lifecycle belongs to the current account's controller. Rows
 * lead to other routes, and the plan, retry and checkout buttons call the view model, which
 * reports a checkout problem back through showProblem(). The owner calls setNavigation() after
 * construction; until then back and the terms row do nothing.
 */
#include "pages/membership/membership_center_page.h"

#include "api/membership/membership_order_labels.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"
#include "pages/membership/membership_route_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/membership_center_state.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_observation.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *membershipCenterText(const QString &text, const NuvoTextStyle &style, const QColor &color)
{
    auto *label = new NuvoLabel(text);
    label->setFont(style.font);
    // The alpha channel is written out as well, so a translucent colour keeps its transparency:
    // opaque white becomes #ffffffff.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    label->setWordWrap(true);
    // Texts are shown literally, so characters that look like markup are not interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The accent card at the top: the membership's name and what it offers.
QWidget *membershipCenterHeader()
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("membership-center-header"));
    // The rule is tied to the object name because QLabel derives from QFrame: a bare QFrame
    // selector would also paint the background and rounded corners on the labels inside the card.
    header->setStyleSheet(QStringLiteral("QFrame#membership-center-header { background-color: %1; border-radius: %2px; }")
                              .arg(style.accent.name(), QString::number(style.radius)));
    auto *lines = new QVBoxLayout(header);
    lines->setContentsMargins(style.padding + 4, style.padding + 4, style.padding + 4, style.padding + 4);
    lines->setSpacing(style.subtitleGap);
    const NuvoTextStyle &title = style.headerTitle;
    const QColor onAccent(Qt::white);
    lines->addWidget(membershipCenterText(QStringLiteral("MaroVane 会员"), title, onAccent));
    lines->addWidget(membershipCenterText(QStringLiteral("让喜欢更有归属"), style.rowTitle, onAccent));
    lines->addWidget(membershipCenterText(QStringLiteral("一个等级 · 月 / 季 / 年同权益"), style.rowSubtitle, onAccent));
    return header;
}

} // namespace

MembershipCenterPage::MembershipCenterPage(std::unique_ptr<MembershipCenterState> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("membership-center-page"));
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(MembershipViewStyle::standard().contentGap);

    MembershipPurchaseScaffoldOptions options;
    options.title = QStringLiteral("会员中心");
    // Only m_body is emptied by render(); the header lies beside it and stays.
    options.content = { membershipCenterHeader(), m_body };
    // The center leaves by popping, or for "/mine" when there is nothing to pop; never for itself.
    options.onBack = [this] { goBack(); };
    m_scaffold = new MembershipPurchaseScaffold(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Set once without navigation so that problems can already be shown as a dialog;
    // setNavigation() repeats the call with the real one.
    m_viewModel->setCheckoutNavigation(
        nullptr, this, [this](QString problem) { return showProblem(std::move(problem)); });
    // The order matters: a state change may come with a new controller, and its lifecycle should
    // be in place before the views are drawn.
    connect(m_viewModel.get(), &StateHolderBase::stateChanged, this, [this] {
        followController();
        render();
    });
    // Both run once by hand, since no signal announces the state the view model already has.
    followController();
    render();
}

MembershipCenterPage::~MembershipCenterPage() = default;

// No redraw is needed: the rows' callbacks read m_navigation and m_openTerms when tapped, so rows
// drawn earlier pick up the new values.
void MembershipCenterPage::setNavigation(PageNavigation *navigation, std::function<void()> openTerms)
{
    m_navigation = navigation;
    m_openTerms = std::move(openTerms);
    m_viewModel->setCheckoutNavigation(
        navigation, this, [this](QString problem) { return showProblem(std::move(problem)); });
}

// Pops only when this page is the current one and something lies beneath it; in every other case
// it goes to "/mine".
void MembershipCenterPage::goBack()
{
    if (!m_navigation)
        return;
    // The asking pop, as every page's back.
    if (m_navigation->isCurrent(this) && m_navigation->canPop())
        fireAndForget(m_navigation->askToPop());
    else
        m_navigation->go(QStringLiteral("/mine"));
}

// Compares generation numbers to notice a new controller. With a lifecycle made for generation 1,
// further changes in generation 1 return at once; when the view model reports 2, the lifecycle is
// replaced.
void MembershipCenterPage::followController()
{
    // One read lifecycle per controller: a new account's controller gets a fresh observation and refresh.
    if (m_lifecycle && m_lifecycleGeneration == m_viewModel->controllerGeneration())
        return;
    m_lifecycleGeneration = m_viewModel->controllerGeneration();
    // Deleted at once rather than later, so the old and the new lifecycle do not overlap. On the
    // first run the pointer is null and this does nothing.
    delete m_lifecycle;
    const QPointer<MembershipCenterState> holder(m_viewModel.get());
    MembershipReadLifecycle::Options options;
    options.onRefresh = [holder] {
        if (holder)
            fireAndForget(holder->refresh());
    };
    options.refreshOnResume = true;
    // Start and stop both capture the controller of this generation, not the view model's current
    // one, so a token goes back to the controller that issued it even after an account change. The
    // pointers are weak so that the lifecycle does not keep an old controller alive.
    options.startObservation = [holder, controller = std::weak_ptr(m_viewModel->controller())](
                                   std::function<bool()> visible) -> QVariant {
        const auto held = controller.lock();
        // An invalid variant means that nothing was started; the stop callback tests for it and
        // then does nothing.
        if (!held)
            return {};
        return QVariant::fromValue(held->observation().startMembershipObservation(std::move(visible)));
    };
    options.stopObservation = [controller = std::weak_ptr(m_viewModel->controller())](const QVariant &token) {
        // The type must match what the start callback stored: value() gives a default of 0 when
        // the variant cannot be converted, and the observation would go on.
        if (const auto held = controller.lock(); held && token.isValid())
            held->observation().stopMembershipObservation(token.value<quint64>());
    };
    m_lifecycle = new MembershipReadLifecycle(this, std::move(options));
}

void MembershipCenterPage::open(const QString &location)
{
    membershipGuardedOpen(m_navigation, this, location);
}

void MembershipCenterPage::addRow(const QString &title, const std::optional<QString> &subtitle, std::function<void()> onTap)
{
    auto *row = new MembershipNavigationRow(
        { .title = title, .subtitle = subtitle, .onTap = std::move(onTap), .settingsStyle = true });
    // Kept in the order of the layout, so rowTitles() lists the rows as they appear on the page.
    m_rows.append(row);
    m_bodyLayout->addWidget(row);
}

void MembershipCenterPage::addNote(const QString &text)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    QLabel *note = membershipCenterText(text, style.rowSubtitle, style.rowSubtitle.color);
    m_notes.append(note);
    m_bodyLayout->addWidget(note);
}

// Returns the first row with exactly this title, or null when it is not drawn, such as "购买记录"
// while the state has no orders row. The pointer is good only until the next render().
MembershipNavigationRow *MembershipCenterPage::row(const QString &title) const
{
    for (MembershipNavigationRow *row : m_rows) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

QStringList MembershipCenterPage::rowTitles() const
{
    QStringList titles;
    for (const MembershipNavigationRow *row : m_rows)
        titles.append(row->title());
    return titles;
}

// Covers only the texts added with addNote(); the section heading and the notice card are not
// among them.
QStringList MembershipCenterPage::notes() const
{
    QStringList texts;
    for (const QLabel *note : m_notes)
        texts.append(note->text());
    return texts;
}

// Rebuilds the body from top to bottom in display order and refills the row, note and button lists
// on the way. Pointers to these widgets taken before the call must not be used afterwards.
void MembershipCenterPage::render()
{
    // The views are made anew from the state; the old ones go once the event that changed it has ended (a plan
    // button may be the one being pressed).
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        // takeAt() hands over the layout item but does not delete its widget, so both are dealt
        // with here. The widget is hidden first because it would otherwise stay visible until its
        // deferred deletion.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These lists point to the widgets just scheduled for deletion, so they are emptied before
    // anything is added.
    m_rows.clear();
    m_notes.clear();
    m_planButtons.clear();
    const MembershipCenterView &state = m_viewModel->state();
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const QPointer<MembershipCenterState> holder(m_viewModel.get());

    m_summary = new MembershipStatusSummary(state.status, state.statusVerified, state.statusLoading);
    m_bodyLayout->addWidget(m_summary);
    m_statusFeedback = new MembershipReadFeedback(state.refreshing, state.message, [holder] {
        if (holder)
            holder->retryMembership();
    });
    // The feedback view is always created, so the member always points to one of this pass; it is
    // merely hidden when it has nothing to say. The catalog's feedback below works the same way.
    m_statusFeedback->setVisible(!m_statusFeedback->isEmpty());
    m_bodyLayout->addWidget(m_statusFeedback);
    if (state.progressRow) {
        // Copied for the callback, because the state may have changed by the time the row is
        // tapped.
        const QString path = state.progressRow->path;
        addRow(state.progressRow->title, state.progressRow->subtitle, [this, path] { open(path); });
    }
    m_bodyLayout->addWidget(new MembershipNotice(QStringLiteral("个性展示与收藏整理"),
        QStringLiteral("头像装扮、主页主题和更多收藏分组，方便你展示个人风格、整理喜欢的内容。")));
    addRow(QStringLiteral("会员服务介绍"), std::nullopt, [this] { open(QStringLiteral("/membership/introduction")); });
    addRow(QStringLiteral("查看完整权益"), std::nullopt, [this] { open(QStringLiteral("/membership/benefits")); });
    addRow(QStringLiteral("会员价目表"), std::nullopt, [this] { open(QStringLiteral("/membership/prices")); });
    if (state.benefitRows) {
        addRow(QStringLiteral("头像装扮"), QStringLiteral("管理会员标识与头像框"),
            [this] { open(QStringLiteral("/membership/appearance")); });
        addRow(QStringLiteral("3 套主页主题与默认主题"), QStringLiteral("普通资料页与创作者主页共用选择"),
            [this] { open(QStringLiteral("/membership/themes")); });
        addRow(QStringLiteral("最多 20 组收藏 · 普通用户 3 组"), std::nullopt,
            [this] { open(QStringLiteral("/mine/bookmark-groups")); });
    }

    // A copy, so the heavier weight applies to this heading alone and not to the shared row style.
    NuvoTextStyle sectionStyle = style.rowTitle;
    sectionStyle.font.setWeight(QFont::DemiBold);
    m_bodyLayout->addWidget(membershipCenterText(QStringLiteral("选择会员套餐"), sectionStyle, sectionStyle.color));
    m_catalogFeedback = new MembershipReadFeedback(state.catalogLoading, state.catalogMessage, [holder] {
        if (holder)
            holder->retryCatalog();
    });
    m_catalogFeedback->setVisible(!m_catalogFeedback->isEmpty());
    m_bodyLayout->addWidget(m_catalogFeedback);
    for (const MembershipCenterPlan &plan : state.plans) {
        // A plan without a price is still listed, with a text in place of the amount; whether it
        // can be chosen is up to plan.enabled.
        const QString price = plan.price ? membershipMoneyLabel(plan.price) : QStringLiteral("价格暂不可用");
        auto *button = new QPushButton(plan.label + u'\n' + price);
        button->setProperty("nuvoButton", QStringLiteral("outlined"));
        button->setCheckable(true);
        button->setChecked(plan.selected);
        button->setEnabled(plan.enabled);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(plan.label + QStringLiteral("，") + price);
        button->setMinimumHeight(64);
        // The selected plan has a 2 px border in the accent colour, the others 1 px in the
        // ordinary border colour.
        button->setStyleSheet(QStringLiteral("QPushButton { border: %1px solid %2; background-color: transparent; }")
                                  .arg(plan.selected ? 2 : 1)
                                  .arg(plan.selected ? style.accent.name() : style.border.name()));
        // Copied because plan refers into the state, which may be replaced before the click.
        const QString code = plan.code;
        connect(button, &QPushButton::clicked, this, [holder, code, button] {
            // A click toggles a checkable button, so pressing the plan already selected would
            // uncheck it: checked, toggled off by the click, set on again here. Selecting another
            // plan gets its final look from the next render().
            button->setChecked(true);
            if (holder)
                holder->selectPlan(code);
        });
        m_planButtons.append(button);
        m_bodyLayout->addWidget(button);
    }
    addNote(QStringLiteral("会员购买仅支持原生 iOS App，通过 Apple 自动续订；其他平台可查看会员周期与价格。"));
    // Label and availability both come from the view model; the page does not work out for itself
    // whether a purchase is possible.
    m_checkout = new QPushButton(state.checkoutLabel);
    m_checkout->setProperty("nuvoButton", QStringLiteral("filled"));
    m_checkout->setEnabled(state.checkoutEnabled);
    m_checkout->setCursor(Qt::PointingHandCursor);
    connect(m_checkout, &QPushButton::clicked, this, [holder] {
        if (holder)
            fireAndForget(holder->openCheckout());
    });
    m_bodyLayout->addWidget(m_checkout);

    addRow(QStringLiteral("自动续费与退订"), std::nullopt, [this] { open(QStringLiteral("/membership/subscription")); });
    if (state.ordersRow)
        addRow(QStringLiteral("购买记录"), std::nullopt, [this] { open(QStringLiteral("/membership/orders")); });
    addRow(QStringLiteral("会员咨询与投诉"), std::nullopt, [this] { open(QStringLiteral("/membership/help")); });
    // The one row that leaves through the owner's callback instead of open().
    addRow(QStringLiteral("会员服务协议"), std::nullopt, [this] {
        if (m_openTerms)
            m_openTerms();
    });
    if (state.purchaseEntryNotice)
        addNote(QStringLiteral("请在购买确认页核对协议、隐私政策及对应周期说明。"));
}

// The text is taken by value so that it lives in the coroutine's frame. The task finishes when the
// dialog is answered, which lets the caller wait for it; the answer itself is dropped because
// there is only one button.
QCoro::Task<void> MembershipCenterPage::showProblem(QString problem)
{
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(this);
    dialog->setTitle(QStringLiteral("暂时无法购买"));
    dialog->setMessage(problem);
    dialog->addAction(QStringLiteral("我知道了"), NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    // Nothing of the page or the dialog is used after this point, so either may be gone when the
    // coroutine resumes.
    co_await std::move(choosing);
}
