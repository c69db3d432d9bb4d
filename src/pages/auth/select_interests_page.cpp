/*
 * Builds the interest picker from two providers, the catalogue and the onboarding draft, and
 * submits the draft. The page keeps no selection of its own: a tag click goes to the onboarding
 * notifier, and the provider's change comes back through a listener that rebuilds the tags.
 * renderCatalogue() draws the catalogue state and ends in renderSelection(), which sets the
 * completion button from the draft and m_submitting. complete() raises that flag around the
 * awaited submission and reports failures as toasts.
 */
#include "components/common/nuvo_text_label.h"
#include "pages/auth/select_interests_page.h"

#include "api/client/api_exception.h"
#include "api/interests/interest_catalog_providers.h"
#include "async/fire_and_forget.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_style.h"
#include "components/auth/onboarding_logout_button.h"
#include "components/auth/onboarding_progress_bar.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_toast.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/auth/auth_form_fields.h"
#include "pages/auth/interest_tag.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/onboarding/onboarding_providers.h"
#include "utils/client_error.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Only the label uses this number; whether the button is enabled comes from the draft's
// canComplete(), so the two have to agree.
constexpr int kMinimumInterests = 3;

void clearLayout(QVBoxLayout *layout)
{
    // takeAt() hands the item over, so it is deleted here. Deleting an item leaves its widget
    // alive, and spacers have none. The widgets go by deleteLater() because a rebuild can start
    // from a click on one of the tags being removed.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

SelectInterestsPage::SelectInterestsPage(
    ProviderContainer &container, std::shared_ptr<OnboardingLogoutViewModel> logout, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const AuthStyle &style = AuthStyle::standard();
    setObjectName(QStringLiteral("select-interests"));
    QVBoxLayout *column = AuthFormFields::onboardingColumn(this);
    auto *top = new QHBoxLayout;
    auto *back = new QToolButton(this);
    m_backButton = back;
    back->setObjectName(QStringLiteral("select-interests-back-button"));
    back->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronLeft, style.agreementTickedText, style.avatarIconSize));
    back->setAutoRaise(true);
    back->setAccessibleName(QStringLiteral("返回"));
    // The action is looked up at click time, so setBackAction() may come after construction; until
    // then a click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_back)
            m_back();
    });
    top->addWidget(back);
    top->addStretch();
    top->addWidget(new OnboardingProgressBar(2, this), 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addSpacing(style.sectionGap);
    column->addWidget(nuvoTextLabel(QStringLiteral("选择兴趣标签"), style.title));
    column->addSpacing(style.titleSubtitleGap);
    column->addWidget(nuvoTextLabel(QStringLiteral("选择3个以上你感兴趣的领域"), style.subtitle));
    column->addSpacing(style.sectionGap);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent, since setWidget() below makes the scroll area its owner.
    m_catalogue = new QWidget;
    m_catalogueLayout = new QVBoxLayout(m_catalogue);
    m_catalogueLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_catalogue);
    NuvoScreenFrame::showBackgroundThrough(scroll);
    AsyncBody::Options bodyOptions;
    // The failure is the retry button alone, its label saying both.
    bodyOptions.retryLabel = QStringLiteral("加载失败，点击重试");
    m_catalogueBody = new AsyncBody(bodyOptions, this);
    m_catalogueBody->showContent(scroll);
    if (QPushButton *retry = m_catalogueBody->messageView()->actionButton())
        retry->setObjectName(QStringLiteral("select-interests-retry"));
    // The retry does not fetch here. It publishes a stale change for the interest categories, and
    // a new answer reaches the page through the listener on interestCategoriesProvider.
    connect(m_catalogueBody, &AsyncBody::retryRequested, this,
        [this] { StaleChange::publish(*m_container.read(entityChangeBusProvider), kInterestCategoriesKind); });
    column->addWidget(m_catalogueBody, 1);
    column->addSpacing(style.sectionGap);

    m_complete = new AuthPrimaryButton(completeLabel(0, false), this);
    m_complete->setObjectName(QStringLiteral("select-interests-complete"));
    column->addWidget(m_complete);
    connect(m_complete, &QAbstractButton::clicked, this, [this] { fireAndForget(complete()); });

    // Both listeners end in renderSelection(), which uses m_complete, so they are registered after
    // the button exists.
    m_container.listen(this, interestCategoriesProvider, [this](const auto &...) { renderCatalogue(); });
    m_container.listen(this, onboardingViewModelProvider, [this](const auto &...) { renderCatalogue(); });
    // Outside the column: it floats over the middle of the top row.
    m_logout = new OnboardingLogoutButton(std::move(logout), this);
    renderCatalogue();
}

SelectInterestsPage::~SelectInterestsPage() = default;

void SelectInterestsPage::resizeEvent(QResizeEvent *event)
{
    // The logout button is in no layout, so nothing moves it when the page changes size except
    // this handler.
    QWidget::resizeEvent(event);
    placeLogoutButton();
}

void SelectInterestsPage::showEvent(QShowEvent *event)
{
    // Placed again on showing, since the back button's position, which the height depends on, may
    // be settled only with the page's first layout.
    QWidget::showEvent(event);
    placeLogoutButton();
}

// Centres the button across the page and on the back button's middle line. On a page 400 wide, a
// 120 by 30 button with the back button's centre at y 40 lands at x 140, y 25. Both coordinates
// stop at 0, so a narrow page does not push it past the left or top edge.
void SelectInterestsPage::placeLogoutButton()
{
    const QSize size = m_logout->sizeHint();
    const int y = std::max(0, m_backButton->geometry().center().y() - size.height() / 2);
    m_logout->setGeometry(QRect(QPoint(std::max(0, (width() - size.width()) / 2), y), size));
    m_logout->raise();
}

// The count is not capped: five selected interests give "完成 (已选 5/3)".
QString SelectInterestsPage::completeLabel(int selected, bool submitting)
{
    if (submitting)
        return QStringLiteral("提交中…");
    return QStringLiteral("完成 (已选 %1/%2)").arg(selected).arg(kMinimumInterests);
}

// Throws away all rows and builds them again on a change of either provider, so a single toggled
// tag also comes through here. A value is looked for before an error, so a catalogue that is at
// hand is shown even if an error is held with it.
void SelectInterestsPage::renderCatalogue()
{
    const AuthStyle &style = AuthStyle::standard();
    clearLayout(m_catalogueLayout);
    const AsyncValue<QList<InterestCategory>> catalogue = m_container.read(interestCategoriesProvider);
    const QStringList selected = m_container.read(onboardingViewModelProvider).interestIds;
    if (catalogue.hasValue()) {
        for (const InterestCategory &category : catalogue.value()) {
            m_catalogueLayout->addWidget(nuvoTextLabel(category.name, style.categoryTitle));
            m_catalogueLayout->addSpacing(style.labelGap);
            auto *flow = new NuvoFlowRow(style.tagGap);
            for (const InterestOption &option : category.interests) {
                auto *tag = new InterestTag(option.name, selected.contains(option.id));
                tag->setObjectName(QStringLiteral("interest-tag-") + option.id);
                // The lambda keeps its own copy of the id, because option belongs to the local
                // catalogue, which ends with this call while the tag lives on.
                const QString id = option.id;
                connect(tag, &QPushButton::clicked, this,
                    [this, id] { m_container.read(onboardingViewModelProvider.notifier())->toggleInterest(id); });
                flow->addItem(tag);
            }
            m_catalogueLayout->addWidget(flow);
            m_catalogueLayout->addSpacing(style.sectionGap);
        }
        m_catalogueBody->setStatus(AsyncBody::Status::data);
    } else if (catalogue.hasError()) {
        // While a retry runs the button stays in place; the new answer replaces it.
        m_catalogueBody->showError(QString());
    } else {
        m_catalogueBody->showLoading();
    }
    // clearLayout() removed the previous stretch too, so each pass adds one to keep the rows at
    // the top.
    m_catalogueLayout->addStretch(1);
    renderSelection();
}

// Reads the draft afresh, so it can be called alone when only m_submitting changed, without
// rebuilding the tags.
void SelectInterestsPage::renderSelection()
{
    const OnboardingDraft draft = m_container.read(onboardingViewModelProvider);
    m_complete->setText(completeLabel(int(draft.interestIds.size()), m_submitting));
    m_complete->setAccessibleName(m_complete->text());
    m_complete->setActionEnabled(draft.canComplete() && !m_submitting);
    m_complete->update();
}

// Submits the draft once at a time: a call made while another is running returns at once. Success
// and failure both end in the same reset of the button, as long as the page still exists.
QCoro::Task<void> SelectInterestsPage::complete()
{
    if (m_submitting)
        co_return;
    // The page can be destroyed while the submission is awaited, so after that point members are
    // touched only once this pointer has been checked.
    QPointer<SelectInterestsPage> self(this);
    m_submitting = true;
    renderSelection();
    try {
        const auto model = m_container.read(onboardingViewModelProvider.notifier());
        auto completing = model->complete();
        co_await std::move(completing);
    } catch (const ApiException &error) {
        if (self)
            NuvoToast::show(this, error.message());
    } catch (const ClientError &error) {
        // Only onboarding failures carry a text for the user; any other client error gets the generic one.
        if (self) {
            const bool onboarding = error.domain() == ClientError::Domain::Onboarding;
            NuvoToast::show(this, onboarding ? error.message() : QStringLiteral("资料提交失败，请重试"));
        }
    } catch (...) {
        // Catching whatever else is thrown lets the coroutine reach the reset below; an exception
        // leaving here would keep the button on "提交中…".
        if (self)
            NuvoToast::show(this, QStringLiteral("资料提交失败，请重试"));
    }
    if (!self)
        co_return;
    m_submitting = false;
    renderSelection();
}
