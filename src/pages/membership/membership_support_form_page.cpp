/*
 * Builds the support form screen and keeps it in step with the snapshot its state object
 * publishes. The message field is created once and updated in place, while the rows above and
 * below it are cleared and rebuilt on each render. Edits and topic clicks go to the controller,
 * whose published changes come back through stateChanged and schedule the next render. Submitting,
 * choosing an order and leaving are coroutines: the page, the account or the controller may change
 * while they wait, so each checks that the page still exists before touching it again.
 */
#include "pages/membership/membership_support_form_page.h"

#include "api/membership/membership_purchase_enums.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_contact_card.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/membership/membership_support_order_picker.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/membership/membership_support_form_state.h"
#include "viewmodels/membership/orders_history_controller.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Makes a wrapping label in the font of the given theme role. It has no parent yet, so the caller
// must put it in a layout, which then gives it an owner.
NuvoLabel *supportFormLine(const QString &text, NuvoTextRole role = NuvoTextRole::BodyMedium)
{
    auto *label = new NuvoLabel(text);
    const NuvoTheme theme = NuvoTheme::light();
    label->setFont(theme.text(role).font);
    label->setWordWrap(true);
    return label;
}

// Returns an empty column and hands its layout out through rows. The constructor keeps that layout
// so render() can refill the column without replacing the widget the scaffold holds.
QWidget *supportFormColumn(QVBoxLayout *&rows)
{
    auto *column = new QWidget;
    rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    return column;
}

QPushButton *supportFormButton(const QString &label, NuvoButtonKind kind, const QString &name)
{
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    NuvoTheme::setButtonKind(button, kind);
    return button;
}

// Names the payment channel for the linked order card. The switch has no default, so a compiler
// can warn when a new channel is added; a value outside the listed ones gives an empty string.
QString supportChannelLine(PaymentChannel channel)
{
    switch (channel) {
    case PaymentChannel::appleIap:
        return QStringLiteral("Apple 订阅");
    case PaymentChannel::wechatApp:
        return QStringLiteral("微信支付 · 手动续购");
    case PaymentChannel::alipayApp:
        return QStringLiteral("支付宝 · 手动续购");
    }
    return {};
}

// Stacks the lines in one card. Adding them to the layout passes their ownership to the card's
// body, so callers build them without a parent and don't delete them.
QWidget *supportFactsCard(const QList<QWidget *> &lines, const QString &name)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (QWidget *line : lines)
        column->addWidget(line);
    auto *card = new MembershipCard(body);
    card->setObjectName(name);
    return card;
}

} // namespace

// Builds the lasting widgets, then the scaffold around them, and renders once directly so the page
// has content as soon as it is constructed. The state must not be null, since it is read from the
// first line on.
MembershipSupportFormPage::MembershipSupportFormPage(
    std::unique_ptr<MembershipSupportFormState> state, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    const bool supplement = m_state->isSupplement();
    setObjectName(QStringLiteral("membership-support-form-page"));
    m_top = supportFormColumn(m_topRows);

    // m_fieldCard names the inner column only while it is being filled; further down it is pointed
    // at the box around the finished card.
    m_fieldCard = new QWidget;
    auto *fieldColumn = new QVBoxLayout(m_fieldCard);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(6);
    m_field = new QPlainTextEdit;
    m_field->setObjectName(QStringLiteral("support-message"));
    m_field->setPlaceholderText(QStringLiteral("请说明发生时间和具体问题"));
    m_field->setTabChangesFocus(true);
    // Sizes the field by its own font: at least 4 text lines, at most 10, plus 16 pixels. With a
    // line spacing of 20 that is 96 to 216 pixels.
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    m_field->setMinimumHeight(line * 4 + 16);
    m_field->setMaximumHeight(line * 10 + 16);
    fieldColumn->addWidget(m_field);
    m_counter = supportFormLine(QString(), NuvoTextRole::BodySmall);
    m_counter->setObjectName(QStringLiteral("support-message-counter"));
    fieldColumn->addWidget(m_counter);
    m_validation = supportFormLine(QString(), NuvoTextRole::BodySmall);
    m_validation->setObjectName(QStringLiteral("support-message-error"));
    m_validation->setStyleSheet(QStringLiteral("color: #D93025;"));
    // Keeps a long message from pushing the form down: four lines plus 2 pixels, so 82 pixels at a
    // line spacing of 20.
    m_validation->setMaximumHeight(QFontMetrics(m_validation->font()).lineSpacing() * 4 + 2);
    fieldColumn->addWidget(m_validation);
    auto *cardBox = new QWidget;
    auto *cardLayout = new QVBoxLayout(cardBox);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(new MembershipCard(m_fieldCard));
    // From here on the member means the outer box, so hiding it in syncField() takes the card's
    // frame away together with the field.
    m_fieldCard = cardBox;
    // Passes what the user types to the controller. Text that syncField() writes into the field
    // raises the same signal, and m_syncing keeps that from being sent back as an edit.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_state->controller().setMessage(m_field->toPlainText());
    });

    m_bottom = supportFormColumn(m_bottomRows);

    MembershipPurchaseScaffoldOptions options;
    options.title = supplement ? QStringLiteral("补充原问题") : QStringLiteral("购买帮助");
    options.content = { m_top, m_fieldCard, m_bottom };
    options.onBack = [this] { leave(); };
    options.onRefresh = [this]() -> QCoro::Task<void> {
        // The coroutine keeps its own reference, so the controller stays alive until the refresh
        // ends even if the page goes or the state moves on to another controller.
        const std::shared_ptr<MembershipSupportFormController> controller = m_state->sharedController();
        co_await controller->refresh();
    };
    m_frame = new MembershipPurchaseScaffold(std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    connect(m_state.get(), &StateHolderBase::stateChanged, this, [this] { scheduleRender(); });
    render();
}

// Defined here because the header only forward declares the state type, and the unique_ptr needs
// the full type to delete it.
MembershipSupportFormPage::~MembershipSupportFormPage() = default;

void MembershipSupportFormPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Wrapped lines measured at the old width would keep their old heights.
    if (event->oldSize().width() != event->size().width())
        scheduleRender();
}

void MembershipSupportFormPage::scheduleRender()
{
    scheduleMembershipSupportRender(this, m_renderScheduled, [this] { render(); });
}

// Redraws the screen from the published snapshot. Rows are thrown away and built again, so nothing
// may hold on to a row widget between renders; the field, counter and validation label survive and
// are updated by syncField().
void MembershipSupportFormPage::render()
{
    MembershipSupportFormController &controller = m_state->controller();
    if (m_lifecycleFor != &controller) {
        // One read lifecycle per controller: a new account's form reads afresh.
        delete m_lifecycle;
        // A weak reference, so the lifecycle object does not keep a replaced controller alive.
        // Once the controller is gone, a read it triggers does nothing.
        const std::weak_ptr<MembershipSupportFormController> weak = m_state->sharedController();
        m_lifecycle = new MembershipReadLifecycle(this, membershipSupportReads([weak] {
            if (const auto held = weak.lock())
                fireAndForget(held->refresh());
        }));
        // Kept to be compared with the current controller's address, and not used to reach the
        // controller.
        m_lifecycleFor = &controller;
    }
    // The snapshot the screen holder published, which holds the controller's as it last published it.
    const MembershipSupportFormSnapshot &form = m_state->state().form;
    clearMembershipSupportRows(m_topRows);
    clearMembershipSupportRows(m_bottomRows);
    renderTop(controller, form);
    syncField(controller, form);
    renderBottom(controller, form);
}

// Brings the lasting field in line with the snapshot without rebuilding it, so focus and cursor
// survive ordinary renders.
void MembershipSupportFormPage::syncField(
    const MembershipSupportFormController &controller, const MembershipSupportFormSnapshot &form)
{
    m_fieldCard->setVisible(controller.authorized(form));
    // While the user types, the controller normally holds the same text already and the field is
    // left alone. Writing it back regardless would throw the cursor to the end on each render.
    // Only a differing text, such as another controller's draft, replaces the content.
    if (m_field->toPlainText() != form.message) {
        // setPlainText() emits textChanged before it returns, so the flag has to be up before the
        // call and down again after it.
        m_syncing = true;
        m_field->setPlainText(form.message);
        m_field->moveCursor(QTextCursor::End);
        m_syncing = false;
    }
    m_field->setReadOnly(!controller.editable(form));
    m_field->setEnabled(controller.editable(form));
    // The count comes from the controller, not from the field's length in QChars. The 2000 here is
    // just display text: the field itself doesn't stop longer input.
    m_counter->setText(QStringLiteral("草稿 · %1/2000").arg(controller.graphemeCount(form)));
    const std::optional<QString> validation = controller.validationMessage(form);
    m_validation->setText(validation.value_or(QString()));
    m_validation->setVisible(validation.has_value());
}

// Refills the column above the field. What appears depends on two questions: whether this is a
// supplement, which keeps its topic and order, and whether the controller reports the account as
// authorized.
void MembershipSupportFormPage::renderTop(
    const MembershipSupportFormController &controller, const MembershipSupportFormSnapshot &form)
{
    const bool supplement = m_state->isSupplement();
    const bool authorized = controller.authorized(form);
    if (!supplement)
        m_topRows->addWidget(new MembershipContactCard);
    // Weak for the same reason as in render(): a retry button must not prolong the life of a
    // replaced controller.
    const std::weak_ptr<MembershipSupportFormController> weak = m_state->sharedController();
    auto *feedback = new MembershipReadFeedback(form.loading, form.errorMessage, [weak] {
        if (const auto held = weak.lock())
            fireAndForget(held->refresh());
    });
    feedback->setObjectName(QStringLiteral("support-form-feedback"));
    // Feedback with nothing to show would still take up a row's spacing. It has no parent at this
    // point, so it must be deleted by hand.
    if (feedback->isEmpty())
        delete feedback;
    else
        m_topRows->addWidget(feedback);
    if (!authorized)
        m_topRows->addWidget(new MembershipNotice(
            QStringLiteral("需要核对当前账号权限"), QStringLiteral("核验前不显示个人订单和支持记录，也不能发送问题。")));
    if (const std::optional<SupportRequest> &request = form.request) {
        QList<QWidget *> lines { new MembershipFact(QStringLiteral("补充受理编号"), request->requestId),
            new MembershipFact(QStringLiteral("原问题类型"), SupportWire::topicLabel(request->topic)),
            supportFormLine(QStringLiteral("本次只补充新的说明，原受理编号、主题和关联订单保持不变。")) };
        // A request that no longer accepts supplements is still shown, with a line saying so; the
        // typed text stays in the field.
        if (!request->canAppend)
            lines.append(supportFormLine(QStringLiteral("该请求当前不能补充；输入仍保留，不会自动新建问题。")));
        m_topRows->addWidget(supportFactsCard(lines, QStringLiteral("support-form-request")));
    }
    // Both parts are needed: an order that is present but not verified stays hidden, and a missing
    // one must not be dereferenced below.
    const bool orderShown = form.orderVerified && form.order;
    if (orderShown)
        m_topRows->addWidget(supportFactsCard({ new MembershipFact(QStringLiteral("关联订单"), form.order->orderId),
                                                  supportFormLine(supportChannelLine(form.order->channel)) },
            QStringLiteral("support-form-order")));
    // The picker is offered when the form's key names no order. A form opened for a particular
    // order keeps that order, and a supplement keeps the one of its question.
    if (!supplement && !m_state->formKey().orderId() && authorized) {
        auto *pick = supportFormButton(orderShown ? QStringLiteral("更换关联订单") : QStringLiteral("选择我的关联订单"),
            NuvoButtonKind::Outlined, QStringLiteral("support-form-choose-order"));
        pick->setEnabled(controller.editable(form));
        connect(pick, &QPushButton::clicked, this, [this] { fireAndForget(runChooseOrder()); });
        m_topRows->addWidget(pick);
    }
    if (!supplement && authorized) {
        m_topRows->addWidget(supportFormLine(QStringLiteral("问题类型"), NuvoTextRole::TitleMedium));
        auto *topics = new NuvoFlowRow(8);
        topics->setObjectName(QStringLiteral("support-form-topics"));
        for (const SupportTopic topic : SupportWire::allTopics()) {
            auto *button = new QPushButton(SupportWire::topicLabel(topic));
            // At most one topic matches the snapshot. While no topic is chosen, all buttons are
            // drawn unselected.
            const bool chosen = form.topic == topic;
            button->setObjectName(QStringLiteral("support-topic-") + SupportWire::topicWire(topic));
            button->setCheckable(true);
            button->setChecked(chosen);
            // Puts the selection into words for screen readers, since otherwise it shows as colour
            // and checked state.
            button->setAccessibleDescription(chosen ? QStringLiteral("已选择") : QString());
            button->setStyleSheet(chosen
                    ? QStringLiteral("QPushButton { background: #E8F6EE; color: #12A150; border: 1px solid #12A150;"
                                     " border-radius: 16px; padding: 6px 14px; }")
                    : QStringLiteral("QPushButton { background: white; color: #333333; border: 1px solid #E2DED8;"
                                     " border-radius: 16px; padding: 6px 14px; }"
                                     " QPushButton:disabled { color: #A8A8A8; }"));
            button->setEnabled(controller.editable(form));
            // A checkable button toggles itself on a click, so clicking the topic already chosen
            // unchecks it. The explicit render draws the buttons from form.topic again, even if
            // the controller publishes no change.
            connect(button, &QPushButton::clicked, this, [this, topic] {
                m_state->controller().selectTopic(topic);
                scheduleRender();
            });
            topics->addItem(button);
        }
        m_topRows->addWidget(topics);
    }
    if (authorized)
        m_topRows->addWidget(supportFormLine(supplement ? QStringLiteral("补充说明") : QStringLiteral("问题说明"),
            NuvoTextRole::TitleMedium));
}

// Refills the column below the field: notices, the submit button and the links to related screens.
// A pending command changes the picture: its status button appears, and the hints on why sending
// is unavailable are left out.
void MembershipSupportFormPage::renderBottom(
    const MembershipSupportFormController &controller, const MembershipSupportFormSnapshot &form)
{
    const bool supplement = m_state->isSupplement();
    const bool authorized = controller.authorized(form);
    if (authorized)
        m_bottomRows->addWidget(new MembershipSupportPrivacyNote);
    m_bottomRows->addWidget(new MembershipNotice(QStringLiteral("先核对原订单"),
        QStringLiteral("付款、开通与退款状态分别核验。申请退款不代表已经到账，支持答复也不代表已经开通或退款。")));
    const bool appleOrder = form.orderVerified && form.order
        && form.order->channel == PaymentChannel::appleIap;
    // The Apple subscription row shows for a verified Apple order or for either of two topics. A
    // verified WeChat order with the restoreOwnership topic therefore shows it too.
    if (appleOrder || form.topic == SupportTopic::subscriptionManagement
        || form.topic == SupportTopic::restoreOwnership) {
        auto *row = new MembershipNavigationRow(membershipSupportRow(QStringLiteral("Apple 订阅管理说明"), std::nullopt, [this] { push(QStringLiteral("/membership/subscription")); }));
        row->setObjectName(QStringLiteral("support-form-subscription-row"));
        m_bottomRows->addWidget(row);
    }
    const bool pending = form.pendingCommand.has_value();
    if (pending) {
        m_bottomRows->addWidget(new MembershipNotice(QStringLiteral("这次提交仍需核对"),
            QStringLiteral("原说明和操作已保留。离开不会取消已发送的请求，请勿重复新建问题。")));
        auto *status = supportFormButton(
            QStringLiteral("查看本次提交状态"), NuvoButtonKind::Outlined, QStringLiteral("support-form-status"));
        // The form key is read at the click, so the receipt path belongs to the form shown at that
        // moment.
        connect(status, &QPushButton::clicked, this, [this] {
            push(AppRoutes::membershipSupportReceiptPath(m_state->formKey().orderId(), m_state->formKey().requestId()));
        });
        m_bottomRows->addWidget(status);
    }
    // Submitting wins over the other labels, so a supplement on its way reads as being submitted
    // and not as ready to submit.
    auto *submit = supportFormButton(form.submitting ? QStringLiteral("正在提交…")
            : supplement                                      ? QStringLiteral("提交补充")
                                                              : QStringLiteral("提交问题"),
        NuvoButtonKind::Filled, QStringLiteral("support-form-submit"));
    submit->setEnabled(controller.canSubmit(form));
    connect(submit, &QPushButton::clicked, this, [this] { fireAndForget(runSubmit()); });
    m_bottomRows->addWidget(submit);
    const std::optional<SupportCapabilities> &capabilities = form.capabilities;
    // Capabilities that have not been read count as disabled, so this notice also shows before the
    // first successful read.
    if ((!capabilities || !capabilities->submissionEnabled) && !pending)
        m_bottomRows->addWidget(new MembershipNotice(
            QStringLiteral("支持渠道尚未配置"), QStringLiteral("当前不能发送；本账号草稿可继续编辑，没有生成受理编号。")));
    if (!controller.canSubmit(form) && !pending)
        m_bottomRows->addWidget(supportFormLine(
            QStringLiteral("仅在当前账号、问题内容与支持接收能力均已确认后才能提交。当前草稿不会标为已受理。"), NuvoTextRole::BodySmall));
    if (form.orderVerified && form.order) {
        // The click handler takes its own copy of the id, because the snapshot behind form may be
        // replaced before the row is clicked.
        const QString orderId = form.order->orderId;
        auto *row = new MembershipNavigationRow(membershipSupportRow(QStringLiteral("查看原订单"), std::nullopt, [this, orderId] { push(AppRoutes::membershipOrderPath(orderId)); }));
        row->setObjectName(QStringLiteral("support-form-order-row"));
        m_bottomRows->addWidget(row);
    }
    if (authorized) {
        // Unlike the order row, this one looks up the order id at the click. Without an order, the
        // path is built from an empty optional.
        auto *row = new MembershipNavigationRow(membershipSupportRow(QStringLiteral("我的购买支持"), std::nullopt, [this] { push(AppRoutes::membershipSupportHistoryPath(m_state->state().form.orderId)); }));
        row->setObjectName(QStringLiteral("support-form-history-row"));
        m_bottomRows->addWidget(row);
    }
}

void MembershipSupportFormPage::setNavigation(PageNavigation *navigation)
{
    m_navigation = navigation;
    m_frame->setNavigation(navigation);
}

// Looked up at each use and not stored, as the header asks. It is null until setNavigation() has
// been called, or once the navigation object is gone.
QPointer<RouteNavigator> MembershipSupportFormPage::navigator() const
{
    return m_navigation ? QPointer<RouteNavigator>(m_navigation->navigatorOf(this)) : QPointer<RouteNavigator>();
}

// Starts the guarded push and doesn't wait for it. The empty handler drops an exception from the
// navigation, so a failed push leaves the form as it is.
void MembershipSupportFormPage::push(const QString &location)
{
    fireAndForget(GuardedNavigation::pushGuarded(navigator(), location), [](std::exception_ptr) {});
}

void MembershipSupportFormPage::leave()
{
    membershipSafeBack(m_navigation, this);
}

// Answers the router: true lets the page go, false keeps it. It asks the user only when the state
// says leaving needs a question.
QCoro::Task<bool> MembershipSupportFormPage::mayLeave()
{
    // A pending or accepted command is never asked about: leaving cancels nothing that was sent.
    if (m_state->state().allowPop || !m_state->leaveAsks())
        co_return true;
    // When beginLeave() refuses, the page stays and no dialog opens. When it accepts, endLeave()
    // must follow, which happens below for either answer as long as the page still exists.
    if (!m_state->beginLeave())
        co_return false;
    QPointer<MembershipSupportFormPage> self(this);
    // Remembers which draft the question is about, as the account can change while the dialog is
    // open.
    const std::shared_ptr<MembershipSupportFormController> asked = m_state->sharedController();
    QPointer<NuvoAlertDialog> dialog = new NuvoAlertDialog(this);
    dialog->setObjectName(QStringLiteral("support-form-leave-dialog"));
    dialog->setTitle(QStringLiteral("放弃本次草稿？"));
    dialog->setMessage(QStringLiteral("这段说明还没有发送。放弃不会撤回已受理的问题，也不会取消购买或退款。"));
    // Keeping the draft is the primary (last) action.
    dialog->addAction(QStringLiteral("放弃本次草稿"), NuvoAlertDialog::kConfirmed);
    dialog->addAction(QStringLiteral("继续编辑"), NuvoAlertDialog::kCancelled);
    const std::optional<int> answer = co_await dialog->choose();
    // The page was destroyed while the dialog was open, so there is nothing left to hold back and
    // no member may be read.
    if (!self)
        co_return true;
    // Discards only on an explicit confirmation for the same controller. A dialog closed without
    // an answer gives an empty optional, which differs from kConfirmed and keeps the draft; so
    // does a confirmation that arrives after the controller was replaced.
    const bool discard = answer == NuvoAlertDialog::kConfirmed && asked == m_state->sharedController();
    m_state->endLeave(discard, asked);
    if (!discard)
        co_return false;
    m_state->letPop();
    co_return true;
}

// Sends through the state and then moves on by outcome: an accepted supplement leaves the form,
// showReceipt opens the receipt, and any other outcome stays here with whatever the snapshot
// shows.
QCoro::Task<void> MembershipSupportFormPage::runSubmit()
{
    QPointer<MembershipSupportFormPage> self(this);
    auto submitting = m_state->submit();
    const SupportFormSubmitOutcome outcome = co_await std::move(submitting);
    if (!self)
        co_return;
    if (outcome == SupportFormSubmitOutcome::supplementAccepted) {
        if (m_navigation && m_navigation->isCurrent(this) && m_navigation->canPop()) {
            m_state->letPop();
            // Pops in a later turn of the event loop, after this coroutine has finished, because
            // the pop may destroy the page. The conditions are tested again inside, since another
            // screen may have come on top in between.
            QTimer::singleShot(0, this, [self] {
                // The asking pop: the draft, sent now, lets the page go.
                if (self && self->m_navigation && self->m_navigation->isCurrent(self) && self->m_navigation->canPop())
                    fireAndForget(self->m_navigation->askToPop());
            });
        } else if (m_navigation) {
            // Used when the page can't be popped as the current screen: the question's own page
            // takes the form's place. The dereference relies on a supplement's key having a
            // request id.
            m_navigation->replace(AppRoutes::membershipSupportRequestPath(*m_state->formKey().requestId()));
        }
        co_return;
    }
    if (outcome == SupportFormSubmitOutcome::showReceipt) {
        // Nothing of the page is touched after this await, so no second check of self is needed.
        auto opening = GuardedNavigation::pushGuarded(navigator(),
            AppRoutes::membershipSupportReceiptPath(m_state->formKey().orderId(), m_state->formKey().requestId()));
        (void)co_await std::move(opening);
    }
}

// Lets the user pick an order, asks again if the change needs confirming, and then has the
// controller select it. Each wait can outlast the page or the controller, so both are checked
// after each dialog.
QCoro::Task<void> MembershipSupportFormPage::runChooseOrder()
{
    QPointer<MembershipSupportFormPage> self(this);
    const std::shared_ptr<MembershipSupportFormController> asked = m_state->sharedController();
    const std::shared_ptr<OrdersHistoryController> orders = m_state->openOrderPicker();
    auto choosing = GuardedNavigation::runGuardedModal(navigator(), [this, orders] {
        auto *picker = new MembershipSupportOrderPicker(this, orders);
        return picker->choose();
    });
    const auto outcome = co_await std::move(choosing);
    if (!self)
        co_return;
    // Pairs with openOrderPicker() and runs before the choice is examined, so closing without a
    // choice also ends the picker's state.
    m_state->closeOrderPicker();
    // There are two layers of optional: the guarded modal may yield no result, and the picker may
    // return without an order. Both end up as an empty chosen.
    std::optional<QString> chosen;
    if (outcome)
        chosen = *outcome;
    // An order picked from one account's list must not be linked to the form of another.
    if (!chosen || asked != m_state->sharedController())
        co_return;
    if (m_state->orderChangeAsks(*chosen)) {
        auto asking = GuardedNavigation::runGuardedModal(navigator(), [this] {
            auto *dialog = new NuvoAlertDialog(this);
            dialog->setObjectName(QStringLiteral("support-form-order-change-dialog"));
            dialog->setTitle(QStringLiteral("更换关联订单？"));
            dialog->setMessage(QStringLiteral("保留当前说明，重新核对你选中的订单。此操作不会发送问题。"));
            dialog->addAction(QStringLiteral("保留原单"), NuvoAlertDialog::kCancelled);
            dialog->addAction(QStringLiteral("更换订单"), NuvoAlertDialog::kConfirmed);
            return dialog->choose();
        });
        const auto answer = co_await std::move(asking);
        // The order of these tests matters: self comes first because the last one reads m_state.
        // No answer and the cancel action both keep the old order.
        if (!self || !answer || *answer != std::optional<int>(NuvoAlertDialog::kConfirmed)
            || asked != m_state->sharedController())
            co_return;
    }
    // asked still owns the controller here, so it lives until the selection is done even if the
    // page closes meanwhile.
    co_await asked->selectOrder(*chosen);
}
