/*
 * Shows the on-site contact grants held by the page's state object and lets the user answer them.
 * The constructor builds a fixed frame once, then subscribes to the state; each notification runs
 * render(), which either shows the loading or error view or replaces the whole list with a fresh
 * one. Clicks don't touch the widgets: a decision goes to the state, and its result comes back
 * through the subscription.
 */
#include "pages/companion/companion_delegates_page.h"

#include "async/fire_and_forget.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "routes/app_router.h"
#include "viewmodels/companion/companion_delegates_state.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {


// Fills the placeholders in number order: the first arg() call takes %1 and %2, the next %3, the
// last %4 and %5, so reordering the calls would put colors where the font size belongs. With 36px
// of content and a 1px border above and below, a button is at least 38px tall, enough for the 18px
// corner radius.
QString companionDecisionStyle()
{
    const CompanionStyle &style = CompanionStyle::standard();
    return QStringLiteral("QPushButton { min-height: 36px; padding: 0 12px; border: 1px solid %1; border-radius: 18px;"
                          " background: %2; font-size: %3px; color: %4; } QPushButton:disabled { color: %5; }")
        .arg(nuvoCssColor(style.actionBorder), nuvoCssColor(style.surface))
        .arg(style.decisionText.pixelSize())
        .arg(nuvoCssColor(style.decisionText.color), nuvoCssColor(style.disabledText));
}

} // namespace

CompanionDelegatesPage::CompanionDelegatesPage(
    std::unique_ptr<CompanionDelegatesState> state, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_router(std::move(router))
{
    setObjectName(QStringLiteral("companion-delegates-page"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);
    auto *note = new CompanionPanel;
    note->addView(companionBenefitText(QStringLiteral("接受后可按预约授权确认到场及履约；不能替购买人付款、取消整单或读取资金账户。未成年不能接受现场联系人授权。"),
        13, 400, QColor(0x6B, 0x71, 0x6D)));
    column->addWidget(note);
    m_grants = new CompanionAsyncView;
    m_grants->setObjectName(QStringLiteral("companion-delegates-grants"));
    // A retry from the error view reloads the grants; the outcome reaches the page through the
    // subscription below.
    connect(m_grants, &CompanionAsyncView::retryRequested, this, [this] { m_state->refresh(); });
    column->addWidget(m_grants);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    CompanionScaffoldOptions frame;
    frame.title = QStringLiteral("现场联系人授权");
    frame.body = scroll;
    frame.showsCommandError = true;
    frame.key = QStringLiteral("companion-delegates-scaffold");
    m_scaffold = new CompanionScaffold(std::move(frame));
    // The scaffold displays the command error itself (showsCommandError), but the error lives in
    // the state, so dismissing it has to clear it there or the next render() would pass it in
    // again.
    connect(m_scaffold, &CompanionScaffold::dismissRequested, this, [this] { m_state->dismissError(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_scaffold);
    // Subscribing comes after m_grants and m_scaffold are set because render() dereferences both.
    // The direct render() call draws the state as it stands now, without waiting for a change.
    m_state->subscribe(this, [this](const CompanionDelegatesView &) { render(); });
    render();
}

CompanionDelegatesPage::~CompanionDelegatesPage() = default;

void CompanionDelegatesPage::render()
{
    const CompanionDelegatesView &view = m_state->state();
    // Runs ahead of the early return so that a running or failed command is passed to the scaffold
    // even while there is no list to draw.
    m_scaffold->setCommandState(view.commandRunning, view.commandError);
    // Loading or an error wins even if a value is also held. Only past this check may grantsView()
    // be called, since it reads value() without testing it.
    if (view.grants.isLoading() || view.grants.hasError() || !view.grants.hasValue()) {
        m_grants->show(view.grants, [](const auto &) -> QWidget * { return nullptr; });
        return;
    }
    m_grants->showContent(grantsView());
}

// Builds a new, parentless list from the current state, which render() hands to the async view. An
// empty result gives one panel with a notice; otherwise there is one panel per grant, with
// contents chosen by its status.
QWidget *CompanionDelegatesPage::grantsView() const
{
    const CompanionDelegatesView &view = m_state->state();
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (view.grants.value().items.isEmpty()) {
        auto *empty = new CompanionPanel;
        empty->addView(companionBenefitText(QStringLiteral("暂无授权邀请"), 14, 400, QColor(0x7A, 0x82, 0x7D)));
        column->addWidget(empty);
    }
    for (const CompanionDelegateGrant &grant : view.grants.value().items) {
        auto *panel = new CompanionPanel;
        // The grant id belongs in this name because the decision buttons below are named by
        // decision alone: two pending grants give two buttons called "companion-delegate-accept",
        // told apart by their panel.
        panel->setObjectName(QStringLiteral("companion-delegate-grant-") + grant.id);
        panel->addView(companionBenefitText(grant.buyerName + QStringLiteral("邀请你作为现场联系人"), 15, 600));
        panel->addView(companionBenefitText(QStringLiteral("有效至 ") + companionTime(grant.expiresAt), 13, 400, QColor(0x6B, 0x71, 0x6D)));
        QPointer<CompanionDelegatesState> state(m_state.get());
        if (grant.status == u"pending") {
            auto *row = new QWidget;
            auto *buttons = new QHBoxLayout(row);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(8);
            // Each row pairs the text on the button with the decision word passed to decide().
            const struct {
                const char16_t *label;
                const char16_t *decision;
            } choices[] = { { u"确认成年并接受授权", u"accept" }, { u"拒绝授权", u"reject" } };
            for (const auto &choice : choices) {
                auto *button = new QPushButton(QString::fromUtf16(choice.label));
                button->setObjectName(QStringLiteral("companion-delegate-") + QString::fromUtf16(choice.decision));
                button->setStyleSheet(companionDecisionStyle());
                // commandRunning covers the whole page, so while one decision is under way the
                // buttons of every pending grant are disabled. They come back when a later
                // render() rebuilds the list.
                button->setEnabled(!view.commandRunning);
                const QString decision = QString::fromUtf16(choice.decision);
                // The grant is captured by value: the loop variable refers into the state's list,
                // which may have been replaced by the time of the click.
                connect(button, &QPushButton::clicked, this, [state, grant, decision] {
                    if (state)
                        fireAndForget(state->decide(grant, decision));
                });
                buttons->addWidget(button);
            }
            buttons->addStretch(1);
            panel->addView(row);
        } else if (grant.status == u"accepted") {
            // An accepted grant without a booking id gets no button, just the name and expiry
            // lines.
            if (grant.bookingId) {
                auto *open = new QPushButton(QStringLiteral("查看已授权预约"));
                open->setObjectName(QStringLiteral("companion-delegate-open"));
                NuvoTheme::setButtonKind(open, NuvoButtonKind::Filled);
                const QString path = AppRoutes::companionBookingPath(*grant.bookingId);
                QPointer<AppRouter> router = m_router;
                connect(open, &QPushButton::clicked, this, [router, path] {
                    if (router)
                        fireAndForget(router->push(path));
                });
                panel->addView(open);
            }
        } else {
            // Catches every status other than "pending" and "accepted", including one this code
            // has no name for.
            panel->addView(companionBenefitText(QStringLiteral("授权已失效或已拒绝"), 13, 400, QColor(0x7A, 0x82, 0x7D)));
        }
        column->addWidget(panel);
    }
    return list;
}

// Registers a factory that makes a new page with its own state for each call. The container is
// kept by address, so it must outlive the registered factory.
void CompanionDelegatesPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/companion/delegates"), [owner, providers](const RouteState &) -> QWidget * {
        return new CompanionDelegatesPage(std::make_unique<CompanionDelegatesState>(*providers), owner);
    });
}
