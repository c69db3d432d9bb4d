/*
 * Draws the checkout page from its state holder: each stateChanged signal runs render, which
 * empties the body column and builds it again from the current view. Input goes the other way,
 * from click handlers into the state holder, and any signal that follows redraws the page. These
 * handlers hold the state weakly, so a widget never keeps it alive and a late click does nothing.
 * Beside this, a read lifecycle tied to the current controller triggers refreshes and starts and
 * stops observation; followController replaces it when the controller changes.
 */
#include "pages/membership/membership_checkout_page.h"

#include "api/membership/membership_order_labels.h"
#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_order.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_rounded_mask.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_view_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/membership/membership_route_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/membership_checkout_state.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_observation.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

namespace {

constexpr int kCheckoutCardGap = 8;
constexpr int kCheckoutRowMinWidth = 360;
constexpr int kCheckoutBannerHeight = 168;

// The role gives font and color; grey replaces only the color and bold only the weight. The text
// is set as plain text, so markup characters in a string coming from the state show literally, and
// the color is written with its alpha channel.
QLabel *checkoutText(const QString &text, NuvoTextRole role, bool bold = false, bool grey = false)
{
    const NuvoTheme theme = NuvoTheme::light();
    NuvoTextStyle style = theme.text(role);
    if (bold)
        style.font.setBold(true);
    auto *label = new NuvoLabel(text);
    label->setFont(style.font);
    const QColor color = grey ? QColor(0x80, 0x80, 0x80) : style.color;
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The cycle cards: one row of equal cards 8 apart, or (off iOS) a column when the row would be narrower than 360.
class CheckoutCycleCards final : public QWidget {
public:
    explicit CheckoutCycleCards(bool alwaysRow, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_alwaysRow(alwaysRow)
    {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(kCheckoutCardGap);
    }
    // The same stretch factor on every card shares the row out evenly, as far as the cards'
    // minimum sizes allow, instead of letting a longer price widen its card.
    void add(QPushButton *card) { m_layout->addWidget(card, 1); }

protected:
    // Chooses the direction from the width being applied: at 359 the cards stack in a column, at
    // 360 they form a row. With alwaysRow set the width is not looked at, so the cards stay side
    // by side however narrow the page is.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // This desktop has no text scale of its own: only the width decides.
        const bool row = m_alwaysRow || event->size().width() >= kCheckoutRowMinWidth;
        m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    bool m_alwaysRow;
    QBoxLayout *m_layout = nullptr;
};

// The first arg call fills %1 with the border width, 2 for a selected card and 1 otherwise; the
// two-string call then fills %2 and %3 together. Placeholders are replaced lowest number first, so
// the order of the arguments has to follow the numbering.
QString checkoutCardSheet(bool selected)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const QColor border = selected ? style.accent : style.border;
    const QColor fill = selected ? style.highlightedSurface : style.surface;
    return QStringLiteral("QPushButton { border: %1px solid %2; border-radius: 12px; background: %3; padding: 12px 8px; "
                          "text-align: center; } QPushButton:disabled { color: #9a9a9a; }")
        .arg(selected ? 2 : 1)
        .arg(border.name(QColor::HexArgb), fill.name(QColor::HexArgb));
}

} // namespace

MembershipCheckoutPage::MembershipCheckoutPage(std::shared_ptr<MembershipCheckoutState> state, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("membership-checkout-page"));
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(MembershipViewStyle::standard().contentGap);

    MembershipPurchaseScaffoldOptions options;
    // The title is read once, here. render rebuilds only the body, so a later change of the title
    // in the state does not reach the scaffold.
    options.title = m_state->state().title;
    options.content = { m_body };
    // The locked pointer lives in the coroutine frame, so the state stays alive until the awaited
    // refresh has finished, even if the page lets go of it meanwhile.
    options.onRefresh = [weak = std::weak_ptr(m_state)]() -> QCoro::Task<void> {
        if (const auto held = weak.lock())
            co_await held->refresh();
    };
    m_scaffold = new MembershipPurchaseScaffold(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Connected before followController, whose closing render makes the first drawing. That render
    // is reached only when the state already holds a controller, because a null one equals the
    // initial m_lifecycleController and returns early; the body then stays empty until the next
    // stateChanged.
    connect(m_state.get(), &StateHolderBase::stateChanged, this, &MembershipCheckoutPage::render);
    followController();
}

MembershipCheckoutPage::~MembershipCheckoutPage() = default;

// Safe to call after the first render without redrawing: the rows and the legal links read
// m_navigation and m_openLegal when they are clicked, not when they are built.
void MembershipCheckoutPage::setNavigation(PageNavigation *navigation, std::function<void(bool terms)> openLegal)
{
    m_navigation = navigation;
    m_openLegal = std::move(openLegal);
    m_scaffold->setNavigation(navigation);
}

// The controller's address serves as the key. A call with the same controller changes nothing, so
// the running observation is not restarted and no extra refresh is caused.
void MembershipCheckoutPage::followController()
{
    const std::shared_ptr<MembershipPurchaseController> &controller = m_state->controller();
    if (controller.get() == m_lifecycleController)
        return;
    // The read lifecycle is keyed by the controller: a new one starts over with a refresh of its own.
    delete m_lifecycle;
    // Reset right away because the block below is skipped for a null controller; a stale pointer
    // would be deleted a second time at the next change.
    m_lifecycle = nullptr;
    // Kept only for the comparison above and not dereferenced, so it does not extend the
    // controller's life.
    m_lifecycleController = controller.get();
    if (controller) {
        // Refreshing goes through the state holder, while observation is bound to this one
        // controller, so the stop call reaches the same object that handed out the token.
        const std::weak_ptr<MembershipCheckoutState> state = m_state;
        const std::weak_ptr<MembershipPurchaseController> weak = controller;
        m_lifecycle = new MembershipReadLifecycle(this,
            { .onRefresh =
                    [state] {
                        if (const auto held = state.lock())
                            fireAndForget(held->refresh());
                    },
                .refreshOnResume = true,
                .startObservation = [weak](std::function<bool()> visible) -> QVariant {
                    if (const auto held = weak.lock())
                        return QVariant::fromValue(held->observation().startMembershipObservation(std::move(visible)));
                    return {};
                },
                .stopObservation =
                    [weak](const QVariant &token) {
                        // The token travels as a QVariant. An invalid one is passed on as nullopt,
                        // since value<quint64>() would turn it into 0, which looks like a real
                        // token.
                        if (const auto held = weak.lock())
                            held->observation().stopMembershipObservation(token.isValid() ? std::optional(token.value<quint64>()) : std::nullopt);
                    } });
    }
    render();
}

// Reads the quote straight from the controller instead of from the view, so the state must hold a
// controller when this runs.
void MembershipCheckoutPage::addAppleNotices()
{
    const MembershipPurchaseController &controller = *m_state->controller();
    m_bodyLayout->addWidget(new MembershipNotice(QStringLiteral("Apple · 自动续订"),
        QStringLiteral("按所选周期自动续订，最终价格与适用优惠以本次报价及 Apple 确认页为准。")));
    const std::optional<PurchaseQuote> &quote = controller.state().quote;
    // A missing quote and an unknown eligibility share the "not confirmed" text. Only an explicit
    // eligible value announces a trial, and any remaining value says there is none.
    const QString trial = !quote || quote->trialEligibility == TrialEligibility::unknown ? QStringLiteral("试用资格尚未确认")
        : quote->trialEligibility == TrialEligibility::eligible                         ? QStringLiteral("符合试用资格，具体优惠以购买确认为准")
                                                                                        : QStringLiteral("本次无免费试用优惠");
    m_bodyLayout->addWidget(new MembershipNotice(trial, QStringLiteral("试用资格由本次报价确认，不承诺未提供的优惠。")));
}

// Adds the checkbox and, below it, the two links to the legal texts. The box only mirrors the
// agreement kept in the state holder; ticking it is a request that the state may turn down.
void MembershipCheckoutPage::addAgreementBox()
{
    MembershipCheckoutState &state = *m_state;
    const MembershipCheckoutView shown = state.state();
    auto *agreement = new QWidget;
    auto *agreementLayout = new QVBoxLayout(agreement);
    agreementLayout->setContentsMargins(0, 0, 0, 0);
    m_agreement = new QCheckBox(QStringLiteral("我已阅读并同意会员协议、购买说明与隐私政策"));
    m_agreement->setObjectName(QStringLiteral("membership-checkout-agreement"));
    m_agreement->setAccessibleName(QStringLiteral("同意会员协议、购买说明与隐私政策"));
    // Set before toggled is connected, so drawing the stored agreement is not mistaken for the
    // member's own change.
    m_agreement->setChecked(shown.agreementChecked);
    m_agreement->setEnabled(shown.agreementEnabled);
    const std::weak_ptr<MembershipCheckoutState> weak = m_state;
    // setAgreements can set off a render that schedules this box for deletion and points
    // m_agreement at a new one. The handler therefore holds its own guarded pointer and corrects
    // the box that was really clicked.
    QPointer<QCheckBox> box(m_agreement);
    connect(m_agreement, &QCheckBox::toggled, this, [weak, box](bool accepted) {
        const auto held = weak.lock();
        if (!held)
            return;
        held->setAgreements(accepted);
        // A refused change leaves the box showing the agreement as it stands.
        if (box && box->isChecked() != held->state().agreementChecked) {
            // Without the blocker, setting the box back would emit toggled again and send the old
            // value to setAgreements as if the member had chosen it.
            const QSignalBlocker quiet(box);
            box->setChecked(held->state().agreementChecked);
        }
    });
    agreementLayout->addWidget(m_agreement);
    auto *links = new QHBoxLayout;
    // The flag is captured by value in each link's handler: true opens the membership terms, false
    // the privacy policy. The same flag picks the label, so text and target can't drift apart.
    for (const bool terms : { true, false }) {
        auto *link = new QPushButton(terms ? QStringLiteral("会员协议与自动续订说明") : QStringLiteral("隐私政策"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QPushButton::clicked, this, [this, terms] {
            if (m_openLegal)
                m_openLegal(terms);
        });
        links->addWidget(link);
    }
    links->addStretch(1);
    agreementLayout->addLayout(links);
    m_bodyLayout->addWidget(agreement);
}

// Label and enabled flag both come from the view, so the button decides nothing by itself; a click
// only starts runMainAction and returns without waiting for it.
void MembershipCheckoutPage::addMainButton()
{
    MembershipCheckoutState &state = *m_state;
    const MembershipCheckoutView shown = state.state();
    const std::weak_ptr<MembershipCheckoutState> weak = m_state;
    // The reason for not being able to buy is held back while an action is running, and comes back
    // with the first render after it, provided termsReason still has a value.
    if (!shown.working) {
        if (const std::optional<QString> reason = shown.termsReason)
            m_bodyLayout->addWidget(new MembershipNotice(QStringLiteral("暂不可购买"), *reason));
    }
    m_main = new QPushButton(shown.mainLabel);
    m_main->setObjectName(QStringLiteral("membership-checkout-main"));
    m_main->setEnabled(shown.mainActionEnabled);
    connect(m_main, &QPushButton::clicked, this, [weak] {
        if (const auto held = weak.lock())
            fireAndForget(held->runMainAction());
    });
    m_bodyLayout->addWidget(m_main);
}

// Unlike the main button, this one is given no enabled flag, so each click reaches confirmOnWeb
// for as long as the state is alive.
void MembershipCheckoutPage::addWebConfirmButton()
{
    const std::weak_ptr<MembershipCheckoutState> weak = m_state;
    m_webConfirm = new QPushButton(QStringLiteral("确认购买"));
    m_webConfirm->setObjectName(QStringLiteral("membership-checkout-web-confirm"));
    m_webConfirm->setProperty("nuvoButton", QStringLiteral("filled"));
    m_webConfirm->setCursor(Qt::PointingHandCursor);
    connect(m_webConfirm, &QPushButton::clicked, this, [weak] {
        if (const auto held = weak.lock())
            fireAndForget(held->confirmOnWeb());
    });
    m_bodyLayout->addWidget(m_webConfirm);
}

// The handler copies the location, because callers pass temporaries, such as the progress path
// built from an order id, that are gone long before the row is tapped.
void MembershipCheckoutPage::addRow(const QString &title, const std::optional<QString> &subtitle, const QString &location)
{
    auto *row = new MembershipNavigationRow({ .title = title,
        .subtitle = subtitle,
        .onTap =
            [this, location] { membershipGuardedOpen(m_navigation, this, location); },
        .settingsStyle = true,
        .icon = nullptr,
        .subtitleStyle = std::nullopt });
    m_rows.append(row);
    m_bodyLayout->addWidget(row);
}

// Returns the card strip without a parent; adding it to the body layout gives it one. The buttons
// are also appended to m_cards, so that list has to be cleared before each call, as render does.
QWidget *MembershipCheckoutPage::buildCards()
{
    auto *cards = new CheckoutCycleCards(m_state->state().isIos);
    for (const MembershipCheckoutCycleCard &card : m_state->state().cycleCards) {
        // A plan without a price is still listed, with a text in place of the amount. Whether it
        // can be chosen depends on card.enabled alone, not on the price.
        const QString price = card.price ? membershipMoneyLabel(card.price) : QStringLiteral("价格暂不可用");
        auto *button = new QPushButton(card.label + u'\n' + price);
        button->setObjectName(QStringLiteral("membership-checkout-cycle"));
        button->setCheckable(true);
        button->setChecked(card.selected);
        button->setEnabled(card.enabled);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(checkoutCardSheet(card.selected));
        // The visible label separates plan and price by a line break; the accessible name joins
        // them with a comma so that they read as one phrase.
        button->setAccessibleName(card.label + QStringLiteral("，") + price);
        const std::weak_ptr<MembershipCheckoutState> state = m_state;
        connect(button, &QPushButton::clicked, this, [state, code = card.code, button, selected = card.selected] {
            // Qt toggles a checkable button before it emits clicked. Putting the drawn value back
            // leaves the choice to the state: clicking an unselected card checks it, this line
            // unchecks it, and it shows as selected only once a render finds it selected. The bare
            // button pointer is good here because the connection ends with the button.
            button->setChecked(selected);
            if (const auto held = state.lock())
                held->choosePlan(code);
        });
        m_cards.append(button);
        cards->add(button);
    }
    return cards;
}

void MembershipCheckoutPage::render()
{
    // render can run inside a click handler of one of these widgets, for example through
    // choosePlan, so they are removed with deleteLater instead of being destroyed while their own
    // signal is still being delivered.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt hands over the layout item but not the widget inside it, so the two are released
        // separately.
        delete item;
    }
    // The accessors return these members directly. Clearing them keeps callers away from widgets
    // already scheduled for deletion, and leaves null for the controls that this render does not
    // add.
    m_cards.clear();
    m_rows.clear();
    m_agreement = nullptr;
    m_main = nullptr;
    m_webConfirm = nullptr;
    MembershipCheckoutState &state = *m_state;
    const MembershipCheckoutView shown = state.state();
    const std::weak_ptr<MembershipCheckoutState> weak = m_state;
    // Turns one of the state's coroutine methods into a plain callback for a retry button. Taking
    // a member pointer lets refresh, refreshPrices and checkPurchase share the same weak locking.
    const auto retry = [weak](QCoro::Task<void> (MembershipCheckoutState::*action)()) {
        return [weak, action] {
            if (const auto held = weak.lock())
                fireAndForget(((*held).*action)());
        };
    };

    m_bodyLayout->addWidget(new MembershipNotice(shown.accountTitle,
        QStringLiteral("购买绑定当前 MaroVane 账号，不会随 Apple 账号或设备切换转移。账号变化后需重新确认。")));
    m_bodyLayout->addWidget(checkoutText(QStringLiteral("让热爱有更多空间"), NuvoTextRole::TitleLarge, true));
    NuvoNetworkImageOptions bannerOptions;
    bannerOptions.fit = NuvoBoxFit::Cover;
    // The picture's corners are the cards' ones: the box clips it.
    const MembershipViewStyle &looks = MembershipViewStyle::standard();
    auto *bannerBox = new NuvoRoundedBox(looks.highlightedSurface, looks.radius);
    bannerBox->setObjectName(QStringLiteral("membership-checkout-banner"));
    bannerBox->setFixedHeight(kCheckoutBannerHeight);
    auto *bannerLayout = new QVBoxLayout(bannerBox);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    auto *banner = new NuvoNetworkImage(bannerOptions);
    banner->setAccessibleName(QStringLiteral("会员购买页主题图片"));
    banner->setUrl(QStringLiteral("assets/images/optimized/figma/home_banner.webp"));
    bannerLayout->addWidget(banner);
    m_bodyLayout->addWidget(bannerBox);
    m_bodyLayout->addWidget(checkoutText(QStringLiteral("选择会员周期"), NuvoTextRole::TitleMedium, true));
    if (shown.isIos)
        m_bodyLayout->addWidget(checkoutText(QStringLiteral("通过 Apple 账户订阅"), NuvoTextRole::BodySmall, false, true));

    // Controller and catalog feedback are independent and may both appear, each with its own
    // retry: refresh for the first, refreshPrices for the second. Feedback that can't be retried
    // gets an empty function.
    const MembershipCheckoutFeedback controllerFeedback = shown.controllerFeedback;
    if (!controllerFeedback.isEmpty())
        m_bodyLayout->addWidget(new MembershipReadFeedback(controllerFeedback.loading, controllerFeedback.message,
            controllerFeedback.retry ? retry(&MembershipCheckoutState::refresh) : std::function<void()>()));
    const MembershipCheckoutFeedback catalogFeedback = shown.catalogFeedback;
    if (!catalogFeedback.isEmpty())
        m_bodyLayout->addWidget(new MembershipReadFeedback(catalogFeedback.loading, catalogFeedback.message,
            catalogFeedback.retry ? retry(&MembershipCheckoutState::refreshPrices) : std::function<void()>()));

    m_bodyLayout->addWidget(buildCards());
    if (shown.isIos)
        addAppleNotices();
    if (!shown.isIos)
        m_bodyLayout->addWidget(new MembershipNotice(QStringLiteral("会员购买仅支持 iOS"),
            QStringLiteral("当前平台可查看会员周期与价格、已有权益及历史订单；实际购买请使用原生 iOS App。")));
    if (shown.showsAgreement)
        addAgreementBox();
    // The amount shown is the confirmation price stored with the order, not the price on the cards
    // above, so the two can differ.
    if (const std::optional<MembershipPurchaseOrder> &original = shown.originalOrder)
        m_bodyLayout->addWidget(new MembershipNotice(QStringLiteral("原购买确认内容"),
            membershipProductTitle(original->productId) + QStringLiteral(" · ") + membershipChannelName(original->channel)
                + u'\n' + membershipMoneyLabel(original->confirmationPrice) + u'\n' + shown.originalWindowLine));
    if (shown.showsOriginalMismatch)
        m_bodyLayout->addWidget(new MembershipReadFeedback(false,
            QStringLiteral("展示价格与原购买确认内容尚未一致，请重新获取价格并核对原单"),
            retry(&MembershipCheckoutState::refreshPrices)));
    // The mismatch warning sits inside this block, so it can only appear together with the quote
    // it refers to. Its retry is offered only while canCheckPurchase is true; otherwise the
    // warning stands without one.
    if (const std::optional<PurchaseQuote> &quote = shown.shownQuote) {
        m_bodyLayout->addWidget(new MembershipFact(QStringLiteral("本次购买报价"), membershipMoneyLabel(quote->price)));
        if (shown.showsQuoteMismatch)
            m_bodyLayout->addWidget(new MembershipReadFeedback(false,
                QStringLiteral("展示价格与本次购买报价尚未一致，请重新核对价格并确认"),
                shown.canCheckPurchase ? retry(&MembershipCheckoutState::checkPurchase) : std::function<void()>()));
    }
    if (shown.isIos)
        addMainButton();
    if (shown.isWeb)
        addWebConfirmButton();
    if (const std::optional<QString> line = shown.unavailableLine)
        m_bodyLayout->addWidget(checkoutText(*line, NuvoTextRole::BodyMedium));
    m_bodyLayout->addWidget(checkoutText(shown.footerLine, NuvoTextRole::BodySmall, false, true));

    // Added only when the state names an order to check; that order's id goes into the progress
    // path, so the row leads to the existing purchase.
    if (const std::optional<QString> orderId = shown.reviewOrderId)
        addRow(QStringLiteral("核对已有原订单"), QStringLiteral("同一笔购买尚未结束时，不重复付款"),
            AppRoutes::membershipProgressPath(*orderId));
    if (shown.isIos)
        addRow(QStringLiteral("恢复购买"), std::nullopt, QStringLiteral("/membership/restore"));
    if (shown.showsServiceEntries)
        addRow(QStringLiteral("订阅管理与说明"), std::nullopt, QStringLiteral("/membership/subscription"));
    // The one row added on every platform and in every state; its target comes from the view, so
    // the state can vary where help leads.
    addRow(QStringLiteral("购买帮助"), std::nullopt, shown.helpLocation);
}
