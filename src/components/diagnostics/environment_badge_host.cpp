/*
 * Wraps a child widget and keeps the environment badge above it. The resting place is an edge plus
 * a height fraction; a drag puts a temporary position over it, which on release becomes a new edge
 * and fraction and is saved if there are preferences. Changes of size, text scale, state, position
 * or dialog end in placeBadge, which works out the geometry afresh. A click opens the diagnostic
 * dialog, and the badge stays hidden until that closes.
 */
#include "components/diagnostics/environment_badge_host.h"

#include "async/fire_and_forget.h"
#include "components/diagnostics/environment_badge.h"
#include "components/diagnostics/environment_badge_position.h"
#include "viewmodels/diagnostics/environment_badge_state.h"

#include <QTimer>
#include <QVBoxLayout>

EnvironmentBadgeHost::EnvironmentBadgeHost(
    QWidget *child, const QObject *navigator, Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_navigator(navigator)
    , m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("environment-badge-host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);

    m_badge = new EnvironmentBadge(this);
    connect(m_badge, &EnvironmentBadge::tapped, this, &EnvironmentBadgeHost::openDialog);
    connect(m_badge, &EnvironmentBadge::dragMoved, this, &EnvironmentBadgeHost::dragBy);
    connect(m_badge, &EnvironmentBadge::dragEnded, this, &EnvironmentBadgeHost::endDrag);
    connect(m_badge, &EnvironmentBadge::dragCancelled, this, &EnvironmentBadgeHost::cancelDrag);
    if (m_environment.state)
        connect(m_environment.state.get(), &StateHolderBase::stateChanged, this, &EnvironmentBadgeHost::placeBadge);
    // Read once the host is in place; a drag begun before that wins over the stored position.
    QTimer::singleShot(0, this, &EnvironmentBadgeHost::restorePosition);
    placeBadge();
}

EnvironmentBadgeHost::~EnvironmentBadgeHost() = default;

void EnvironmentBadgeHost::setNavigator(const QObject *navigator)
{
    m_navigator = navigator;
}

bool EnvironmentBadgeHost::isBadgeShown() const
{
    return m_environment.state && m_environment.state->isShown() && !m_dialogOpen;
}

void EnvironmentBadgeHost::setTextScale(qreal scale)
{
    // A scale of zero or less would leave the badge without width, so 1 takes its place.
    m_textScale = scale > 0 ? scale : 1;
    placeBadge();
}

EnvironmentBadgeGeometry EnvironmentBadgeHost::geometryNow() const
{
    // The insets and the keyboard inset keep their defaults here, so the limits follow from size
    // and text scale.
    EnvironmentBadgeGeometry::Input input;
    input.available = QSizeF(size());
    input.textScale = m_textScale;
    return EnvironmentBadgeGeometry::compute(input);
}

QPointF EnvironmentBadgeHost::drawnPosition() const
{
    const EnvironmentBadgeGeometry geometry = geometryNow();
    return m_dragOffset ? geometry.clamp(*m_dragOffset) : geometry.resting(m_dockRight, m_fraction);
}

void EnvironmentBadgeHost::dragBy(QPointF delta)
{
    // Not reset after the drag, even a cancelled one, so restorePosition no longer replaces the
    // position.
    m_dragged = true;
    // Stored already clamped: movement past an edge is dropped, and the badge comes back as soon
    // as the pointer turns round.
    m_dragOffset = geometryNow().clamp(drawnPosition() + delta);
    placeBadge();
}

void EnvironmentBadgeHost::endDrag()
{
    const EnvironmentBadgeGeometry geometry = geometryNow();
    // Read before m_dragOffset is cleared, since drawnPosition then returns the old resting place.
    const QPointF at = drawnPosition();
    m_dockRight = geometry.docksRight(at);
    m_fraction = geometry.fractionOf(at);
    m_dragOffset.reset();
    placeBadge();
    if (m_environment.preferences)
        EnvironmentBadgePosition {m_dockRight, m_fraction}.save(*m_environment.preferences);
}

void EnvironmentBadgeHost::cancelDrag()
{
    // Edge and fraction are untouched during a drag, so the badge returns to where it rested.
    m_dragOffset.reset();
    placeBadge();
}

void EnvironmentBadgeHost::openDialog()
{
    if (m_dialogOpen || !m_navigator)
        return;
    std::optional<QString> name;
    if (m_environment.currentRouteName)
        name = m_environment.currentRouteName();
    const QString page = name && !name->isEmpty() ? *name : kUnknownPage;
    // Set before the dialog starts, so the badge is hidden and a second click is turned away.
    m_dialogOpen = true;
    placeBadge();
    fireAndForget(runDialog(page));
}

QCoro::Task<void> EnvironmentBadgeHost::runDialog(QString page)
{
    // The host may be deleted while the dialog is open, so after the wait its members are touched
    // only if it still exists. The shared pointer to the state lets the hide action work without
    // the host.
    QPointer<EnvironmentBadgeHost> self(this);
    EnvironmentDiagnosticDialog::Actions actions = m_environment.dialog;
    const std::shared_ptr<EnvironmentBadgeState> state = m_environment.state;
    actions.hideBadge = [state] {
        if (state)
            state->hide();
    };
    actions.openFeedback = m_environment.openFeedback;
    try {
        auto showing = EnvironmentDiagnosticDialog::show(this, page, std::move(actions));
        co_await std::move(showing);
    } catch (...) {
        if (self) {
            m_dialogOpen = false;
            placeBadge();
        }
        // The error goes on to fireAndForget once the badge is back.
        throw;
    }
    if (!self)
        co_return;
    m_dialogOpen = false;
    placeBadge();
}

void EnvironmentBadgeHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBadge();
}

void EnvironmentBadgeHost::restorePosition()
{
    if (m_dragged || !m_environment.preferences)
        return;
    if (const auto stored = EnvironmentBadgePosition::read(*m_environment.preferences)) {
        m_dockRight = stored->dockRight;
        m_fraction = stored->fraction;
        placeBadge();
    }
}

void EnvironmentBadgeHost::placeBadge()
{
    const EnvironmentBadgeGeometry geometry = geometryNow();
    m_badge->setGeometry(QRectF(drawnPosition(), geometry.badge).toRect());
    m_badge->setVisible(isBadgeShown());
    m_badge->raise();
}
