/*
 * Shared frame for membership pages drawn from a purchase controller. redraw empties the body
 * column and calls render, which fills it again through the add helpers; these also record the
 * shown texts, the buttons by label and the rows by title. followController ties a read lifecycle
 * and the stateChanged signal to the current controller, so both refreshes and redraws follow it.
 * Navigation and legal links go through callbacks set from outside.
 */
#include "pages/membership/membership_controller_page.h"

#include "async/fire_and_forget.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/membership/membership_route_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_observation.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The column of a membership card, its lines apart as the shared views set them.
std::pair<QWidget *, QVBoxLayout *> controllerPageCardColumn()
{
    // Both parts are returned without a parent; the callers hand the column to a MembershipCard
    // once it is filled.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(MembershipViewStyle::standard().subtitleGap * 2);
    return { column, layout };
}

// A screen's heading: the row title, larger and bold.
NuvoTextStyle headingStyle()
{
    // Works on a copy, so the shared row style stays as it is. A 16 pixel title becomes 20. The
    // row font must be sized in pixels, since QFont reports a pixel size of -1 for one sized in
    // points.
    NuvoTextStyle style = MembershipViewStyle::standard().rowTitle;
    style.font.setPixelSize(style.font.pixelSize() + 4);
    style.font.setWeight(QFont::DemiBold);
    return style;
}

} // namespace

MembershipControllerPage::MembershipControllerPage(
    std::shared_ptr<MembershipPurchaseController> controller, Setup setup, QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
{
    // Builds only the empty frame. The first drawing comes with setNavigation or followController,
    // and observation starts only with the latter, so a page that is just constructed shows a
    // title and no content.
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(style.contentGap);

    MembershipPurchaseScaffoldOptions options;
    options.title = std::move(setup.title);
    options.backToCenterWhenRoot = setup.backToCenterWhenRoot;
    options.content = { m_body };
    options.onRefresh = [this]() -> QCoro::Task<void> {
        // A local shared pointer keeps this controller alive across the await, even if
        // setController swaps m_controller while the refresh is still running.
        const std::shared_ptr<MembershipPurchaseController> held = m_controller;
        if (held)
            co_await refreshByUser(*held);
    };
    m_scaffold = new MembershipPurchaseScaffold(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

MembershipControllerPage::~MembershipControllerPage() = default;

void MembershipControllerPage::setNavigation(PageNavigation *navigation,
    std::function<void(MembershipPurchaseLegalType document)> openLegal, std::function<void(MembershipLegalLink link)> openLink)
{
    m_navigation = navigation;
    m_openLegal = std::move(openLegal);
    m_openLink = std::move(openLink);
    m_scaffold->setNavigation(navigation);
    // Redraws last, so that the sections are built with the navigation and both callbacks already
    // in place.
    redraw();
}

// A null controller is ignored, so the page keeps showing the last one instead of going blank. The
// same controller is ignored too, which avoids restarting its observation and refresh.
void MembershipControllerPage::setController(std::shared_ptr<MembershipPurchaseController> controller)
{
    if (!controller || controller == m_controller)
        return;
    m_controller = std::move(controller);
    followController();
}

void MembershipControllerPage::followController()
{
    // One lifecycle per controller: a new one observes afresh and refreshes as soon as the page is visible.
    delete m_lifecycle;
    // Cleared before the early return below, so that a page without a controller holds no dangling
    // lifecycle pointer.
    m_lifecycle = nullptr;
    // The old controller may live on in other hands; without this its changes would go on
    // redrawing a page that now shows another one.
    disconnect(m_controllerChanged);
    if (!m_controller)
        return;
    const std::weak_ptr<MembershipPurchaseController> weak = m_controller;
    // The refresh needs both objects, the controller to read from and the page for refreshOnShow,
    // so it is skipped when either is gone.
    QPointer<MembershipControllerPage> self(this);
    MembershipReadLifecycle::Options options;
    options.onRefresh = [weak, self] {
        const auto held = weak.lock();
        if (held && self)
            fireAndForget(self->refreshOnShow(*held));
    };
    options.startObservation = [weak](std::function<bool()> visible) -> QVariant {
        if (const auto held = weak.lock())
            return QVariant::fromValue(held->observation().startMembershipObservation(std::move(visible)));
        return {};
    };
    // Stops only for a valid token. startObservation returns an empty QVariant when the controller
    // is gone, and reading that as a number would give 0.
    options.stopObservation = [weak](const QVariant &token) {
        if (const auto held = weak.lock(); held && token.isValid())
            held->observation().stopMembershipObservation(token.value<quint64>());
    };
    m_lifecycle = new MembershipReadLifecycle(this, std::move(options));
    // The handle is stored so that the next followController can cut exactly this connection.
    m_controllerChanged = connect(m_controller.get(), &StateHolderBase::stateChanged, this, &MembershipControllerPage::redraw);
    redraw();
}

void MembershipControllerPage::redraw()
{
    // The old sections go after the event that may have come from one of their buttons.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater only acts once control is back in the event loop; hiding the old
            // sections now keeps them from being seen together with the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These hold the texts and pointers of the removed sections and have to be emptied before
    // render records the new ones.
    m_shown.clear();
    m_buttons.clear();
    m_rows.clear();
    if (m_controller)
        render(*m_controller);
}

// Used by the lifecycle when the page comes into view, while a refresh from the scaffold goes
// through refreshByUser. Keeping the two apart lets them use different reads: refreshForDisplay
// here, refresh there.
QCoro::Task<void> MembershipControllerPage::refreshOnShow(MembershipPurchaseController &controller)
{
    return controller.reads().refreshForDisplay();
}

QCoro::Task<void> MembershipControllerPage::refreshByUser(MembershipPurchaseController &controller)
{
    return controller.reads().refresh();
}

void MembershipControllerPage::open(const QString &location) const
{
    membershipGuardedOpen(m_navigation, this, location);
}

void MembershipControllerPage::openLegal(MembershipPurchaseLegalType document) const
{
    if (m_openLegal)
        m_openLegal(document);
}

void MembershipControllerPage::openLink(MembershipLegalLink link) const
{
    if (m_openLink)
        m_openLink(link);
}

void MembershipControllerPage::openCenter() const
{
    membershipOpenCenter(m_navigation);
}

// Every add helper ends here, so the layout and the list of shown texts stay in the same order.
void MembershipControllerPage::addWidget(QWidget *widget, const QStringList &texts)
{
    m_bodyLayout->addWidget(widget);
    m_shown.append(texts);
}

void MembershipControllerPage::addNotice(const QString &title, const std::optional<QString> &body)
{
    // Title and body are recorded as one entry: "A" with body "B" becomes "A", a line break and
    // "B", while a title alone is recorded as it is.
    addWidget(new MembershipNotice(title, body), { body ? title + u'\n' + *body : title });
}

void MembershipControllerPage::addText(const QString &text)
{
    addWidget(membershipText(text, MembershipViewStyle::standard().rowSubtitle, nullptr), { text });
}

void MembershipControllerPage::addHeading(const QString &text)
{
    addWidget(membershipText(text, headingStyle(), nullptr), { text });
}

void MembershipControllerPage::addReadFeedback(
    bool loading, const std::optional<QString> &message, std::function<void()> retry)
{
    auto *feedback = new MembershipReadFeedback(loading, message, std::move(retry));
    // Empty feedback still takes its place in the layout but is hidden and adds no text, so the
    // recorded texts match what can be seen.
    feedback->setVisible(!feedback->isEmpty());
    addWidget(feedback, feedback->isEmpty() ? QStringList() : QStringList { feedback->shownText() });
}

QPushButton *MembershipControllerPage::addButton(
    const QString &label, const char *kind, bool enabled, std::function<void()> action)
{
    auto *button = new QPushButton(label);
    button->setProperty(NuvoTheme::kButtonKindProperty, QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(enabled);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // The button sits in a row of its own with a stretch behind it, which keeps it at its natural
    // width on the leading side; placed directly in the column it could be widened to the full
    // page.
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(button);
    line->addStretch();
    addWidget(holder, { label });
    m_buttons.insert(label, button);
    return button;
}

void MembershipControllerPage::addRow(
    const QString &title, const std::optional<QString> &subtitle, std::function<void()> action)
{
    auto *row = new MembershipNavigationRow(
        { .title = title, .subtitle = subtitle, .onTap = std::move(action), .settingsStyle = true });
    addWidget(row, { title });
    m_rows.insert(title, row);
}

// Builds one card from its lines. A line with a factValue becomes a label and value pair and is
// recorded with a space between them, so "Plan" and "Month" give "Plan Month"; its headline flag
// is not looked at. Other lines are plain text, in heading or subtitle style.
void MembershipControllerPage::addCard(const QList<CardLine> &lines, bool highlighted)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const auto [column, layout] = controllerPageCardColumn();
    QStringList texts;
    for (const CardLine &line : lines) {
        if (line.factValue) {
            layout->addWidget(new MembershipFact(line.text, *line.factValue, column));
            texts.append(line.text + u' ' + *line.factValue);
            continue;
        }
        layout->addWidget(membershipText(line.text, line.headline ? headingStyle() : style.rowSubtitle, column));
        texts.append(line.text);
    }
    addWidget(new MembershipCard(column, highlighted), texts);
}

// Rows inside the card are entered in m_rows just like those from addRow, so a lookup by title
// finds them without knowing about the card. Titles should therefore be distinct across the whole
// page.
void MembershipControllerPage::addRowsCard(const QString &header, const QList<CardRow> &rows)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const auto [column, layout] = controllerPageCardColumn();
    NuvoTextStyle headerStyle = style.rowTitle;
    headerStyle.font.setWeight(QFont::DemiBold);
    layout->addWidget(membershipText(header, headerStyle, column));
    QStringList texts { header };
    for (const CardRow &entry : rows) {
        auto *row = new MembershipNavigationRow(
            { .title = entry.title, .subtitle = entry.subtitle, .onTap = entry.action, .settingsStyle = true }, column);
        layout->addWidget(row);
        texts.append(entry.title);
        m_rows.insert(entry.title, row);
    }
    addWidget(new MembershipCard(column, false), texts);
}

// Starts the step on the current controller without waiting for it to finish; with no controller
// the step is not called at all.
void MembershipControllerPage::run(std::function<QCoro::Task<void>(MembershipPurchaseController &)> step) const
{
    if (m_controller)
        fireAndForget(step(*m_controller));
}
