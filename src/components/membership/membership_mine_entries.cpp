/*
 * Shows one compact card while the state says visible and nothing otherwise. Each state change
 * runs render(), which drops the old card and builds a new one from the state, so no card is
 * updated in place. A tap on the card goes through open(), which announces the path and then
 * pushes it if there is a navigator.
 */
#include "components/membership/membership_mine_entries.h"

#include "async/fire_and_forget.h"
#include "components/membership/membership_compact_card.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/membership/membership_mine_entries_state.h"

#include <QEvent>
#include <QVBoxLayout>

MembershipMineEntries::MembershipMineEntries(std::shared_ptr<MembershipMineEntriesState> viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(m_viewModel.get(), &StateHolderBase::stateChanged, this, &MembershipMineEntries::render);
    // The signal reports only later changes, so the first state is drawn here.
    render();
}

MembershipMineEntries::~MembershipMineEntries() = default;

void MembershipMineEntries::setNavigator(RouteNavigator *navigator)
{
    m_navigator = navigator;
}

bool MembershipMineEntries::event(QEvent *event)
{
    // Placed in a page after it was made: a closed module keeps it out of the page's layout.
    if (event->type() == QEvent::ParentChange)
        setVisible(m_viewModel->state().visible);
    return QWidget::event(event);
}

void MembershipMineEntries::render()
{
    const MembershipMineEntriesView &state = m_viewModel->state();
    if (m_card) {
        // Deleted later because a render may be set off from within the card's own signal.
        m_card->deleteLater();
        // Taken out of the layout at once, as the old card lives on until the event loop deletes
        // it.
        layout()->removeWidget(m_card);
        m_card = nullptr;
    }
    if (state.visible) {
        m_card = new MembershipCompactCard(
            { .statusText = state.statusText, .showBenefitEntries = state.showBenefitEntries,
                .showPurchaseEntry = state.showPurchaseEntry },
            this);
        connect(m_card, &MembershipCompactCard::openRequested, this, &MembershipMineEntries::open);
        layout()->addWidget(m_card);
    }
    // A widget without a parent would become a window when shown.
    if (parentWidget() || !state.visible)
        setVisible(state.visible);
}

void MembershipMineEntries::open(const QString &path)
{
    Q_EMIT openRequested(path);
    // A navigator that was never set or is already destroyed reads as null; then only the signal
    // goes out.
    if (m_navigator)
        fireAndForget(GuardedNavigation::pushGuarded(m_navigator, path));
}
