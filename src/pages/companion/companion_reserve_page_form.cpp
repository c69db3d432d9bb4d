// The reservation form: its panels, and the pickers of the date, the time, the rule and the coupon.
#include "pages/companion/companion_reserve_page.h"

#include "components/common/nuvo_choice_sheet_show.h"
#include "components/common/nuvo_date_picker.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_coupon_picker_sheet.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_reserve_views.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/clock.h"
#include "viewmodels/companion/companion_coupon_picker_state.h"
#include "viewmodels/companion/companion_reserve_state.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Counted in UTF-16 units, as QString::size() does, so an emoji outside the basic plane uses two.
// QPlainTextEdit has no maximum length of its own, so the textChanged handler enforces this.
constexpr int kReserveNotesLimit = 1000;

// Empties a layout so that it can be filled again. It handles widgets added directly: deleting the
// item of a nested layout would not delete the widgets inside it, so fillDynamic() wraps its rows
// in a widget or panel first.
void clearReserveLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Out of the tree now, deleted later: the widget may be the sender of the signal being handled.
        if (QWidget *widget = item->widget()) {
            // Detaching at once also matters to the lookup by object name in buildForm(): an old
            // stepper waiting for deletion has the same name as its successor and must not be
            // found in its place.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting it does not delete the widget it
        // refers to, which deleteLater() takes care of.
        delete item;
    }
}

// A maxLength of zero or less leaves the limit of QLineEdit itself in force.
QLineEdit *reserveField(const QString &placeholder, int maxLength, const QString &key)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(placeholder);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

// Starts hidden and empty; showReserveError() fills it on each renderForm().
NuvoLabel *reserveError(const QString &key)
{
    NuvoLabel *label = companionReserveText(QString(), CompanionStyle::standard().reserveSmallTextSize, false, key);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NuvoColorTokens::light().error);
    label->setPalette(palette);
    label->hide();
    return label;
}

// An error stays hidden until the view is marked validated, so a form that has just been opened
// does not greet the user with complaints about empty fields.
void showReserveError(NuvoLabel *label, const std::optional<QString> &error, bool validated)
{
    label->setVisible(validated && error.has_value());
    label->setText(error.value_or(QString()));
}

QFrame *reserveDivider()
{
    auto *divider = new QFrame;
    NuvoTheme::setSurfaceKind(divider, NuvoSurfaceKind::Divider);
    return divider;
}

// The label is in Beijing time whatever the zone of the device, matching the titles of the sheets.
QString reserveMinuteLabel(const Instant &instant)
{
    return instant.toBeijing().time().toString(QStringLiteral("HH:mm"));
}

} // namespace

// Creates the parts that keep focus and cursor, and leaves empty layouts between them for
// fillDynamic(). The order of the addLayout() and addWidget() calls is the order on screen: top,
// offer, middle, notes, contact, costs, rules. The result has no parent, and the member pointers
// set here refer to widgets inside it, so they are good only as long as this form is.
QWidget *CompanionReservePage::buildForm()
{
    const CompanionReserveView &view = m_state->state();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);

    m_top = new QVBoxLayout;
    m_top->setSpacing(8);
    column->addLayout(m_top);

    // Only an offer sets these two again. Without the reset they would still point into the
    // previous form, and renderForm() uses m_offer being null to skip the offer field.
    m_offer = nullptr;
    m_offerPanel = nullptr;
    if (view.isOffer()) {
        auto *panel = new CompanionPanel;
        m_offerPanel = panel;
        panel->addView(
            companionReserveText(QStringLiteral("我的报价（元）"), CompanionStyle::standard().reserveRowTextSize));
        m_offer = reserveField(QStringLiteral("请输入报价，最多两位小数"), 12, QStringLiteral("demand-offered-price"));
        m_offer->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textChanged also fires when renderForm() writes the field. The m_filling test keeps such
        // a write from returning to the state as if the user had typed it; the other inputs do the
        // same.
        connect(m_offer, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!m_filling)
                m_state->setOffer(text);
        });
        panel->addView(m_offer);
        m_offerError = reserveError(QStringLiteral("demand-offered-price-error"));
        panel->addView(m_offerError);
        panel->addView(
            companionReserveText(QStringLiteral("报价全额计入工作人员报酬，平台暂不抽成；确认人员后再付款。"),
                CompanionStyle::standard().reserveSmallTextSize, true));
        column->addWidget(panel);
    }

    m_middle = new QVBoxLayout;
    m_middle->setSpacing(8);
    column->addLayout(m_middle);

    auto *notes = new CompanionPanel;
    notes->addView(companionSectionTitle(QStringLiteral("希望怎么安排？")));
    notes->addView(companionReserveText(
        QStringLiteral("需求备注（勿填证件及儿童身份信息）"), CompanionStyle::standard().reserveBodyTextSize, true));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("reserve-notes"));
    m_notes->setPlaceholderText(QStringLiteral("例如：行程节奏、休息安排、需要提前沟通的事项"));
    // Room for about three lines of text plus 16 pixels for the margins; longer notes scroll
    // inside the field.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 16);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        QString text = m_notes->toPlainText();
        // Setting the shortened text fires textChanged again from within this handler. With 1005
        // units pasted, the outer run cuts to 1000, the nested run finds 1000, skips the cut and
        // stores the text, and the outer run then stores the same text once more. The recursion
        // ends there because the cut text is no longer over the limit.
        if (text.size() > kReserveNotesLimit) {
            text.truncate(kReserveNotesLimit);
            m_notes->setPlainText(text);
        }
        m_state->setNotes(text);
    });
    notes->addView(m_notes);
    column->addWidget(notes);

    auto *contact = new CompanionPanel;
    contact->addView(companionSectionTitle(QStringLiteral("联系信息")));
    contact->addView(
        companionReserveText(QStringLiteral("购买人联系姓名"), CompanionStyle::standard().reserveBodyTextSize, true));
    m_contactName = reserveField(QStringLiteral("购买人联系姓名"), 50, QStringLiteral("reserve-contact-name"));
    connect(m_contactName, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_filling)
            m_state->setContactName(text);
    });
    contact->addView(m_contactName);
    m_contactNameError = reserveError(QStringLiteral("reserve-contact-name-error"));
    contact->addView(m_contactNameError);
    contact->addView(
        companionReserveText(QStringLiteral("联系手机"), CompanionStyle::standard().reserveBodyTextSize, true));
    m_contactPhone = reserveField(QStringLiteral("联系手机"), 20, QStringLiteral("reserve-contact-phone"));
    m_contactPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(m_contactPhone, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_filling)
            m_state->setContactPhone(text);
    });
    contact->addView(m_contactPhone);
    m_contactPhoneError = reserveError(QStringLiteral("reserve-contact-phone-error"));
    contact->addView(m_contactPhoneError);
    contact->addView(companionReserveText(QStringLiteral("代订需要在订单中另行邀请成年现场联系人确认授权。"),
        CompanionStyle::standard().reserveSmallTextSize, true));
    column->addWidget(contact);

    // Offers and revisions have no cost panel. m_costs is valid only while m_costPanel is set,
    // which is why fillDynamic() tests the panel before it touches the layout.
    m_costPanel = nullptr;
    if (view.mode == CompanionReserveMode::newBooking || view.mode == CompanionReserveMode::requote) {
        auto *costs = new CompanionPanel;
        m_costPanel = costs;
        costs->setObjectName(QStringLiteral("reserve-costs"));
        m_costs = new QVBoxLayout;
        m_costs->setSpacing(8);
        costs->column()->addLayout(m_costs);
        column->addWidget(costs);
    }

    auto *rules = new CompanionPanel;
    rules->addView(companionSectionTitle(QStringLiteral("预约与取消规则")));
    m_rules = new QVBoxLayout;
    m_rules->setSpacing(8);
    rules->column()->addLayout(m_rules);
    auto *agreement = new QWidget;
    auto *agreementRow = new QHBoxLayout(agreement);
    agreementRow->setContentsMargins(0, 0, 0, 0);
    // The box has no text of its own, as a QCheckBox does not wrap a long sentence; the label
    // beside it does. The accessible name gives screen readers something to announce for the bare
    // box.
    m_agreed = new QCheckBox;
    m_agreed->setObjectName(QStringLiteral("reserve-agreement"));
    m_agreed->setAccessibleName(QStringLiteral("同意服务及退改规则"));
    connect(m_agreed, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_filling)
            m_state->setAgreed(checked);
    });
    agreementRow->addWidget(m_agreed, 0, Qt::AlignTop);
    agreementRow->addWidget(
        companionReserveText(
            QStringLiteral("我已成年，已阅读服务及退改规则；如需代订，将另行邀请成年现场联系人接受授权"),
            CompanionStyle::standard().reserveSmallTextSize, true),
        1);
    rules->addView(agreement);
    column->addWidget(rules);
    column->addStretch(1);

    // The list outlives a form, so entries that point into the previous one are removed before the
    // new fields are added. Fields are added from top to bottom, which decides which error counts
    // as the first.
    m_formErrors.clear();
    if (m_offer)
        m_formErrors.addField(m_offer, m_offerError);
    for (const bool adultsRow : { true, false }) {
        // The steppers are drawn anew as the form changes; each shows its own line.
        const QString key = adultsRow ? QStringLiteral("reserve-adults") : QStringLiteral("reserve-children");
        // The stepper is looked up by name at the moment it is needed, as a stored pointer would
        // go stale with the next rebuild. The second function reads the state afresh for the same
        // reason. Both rely on the current form, and press() uses the list only while m_form is
        // set.
        m_formErrors.addField([content, key] { return content->findChild<QWidget *>(key); },
            [this, adultsRow] {
                const CompanionReserveView &shown = m_state->state();
                return shown.validated && shown.peopleError(adultsRow).has_value();
            });
    }
    m_formErrors.addField(m_contactName, m_contactNameError);
    m_formErrors.addField(m_contactPhone, m_contactPhoneError);

    // The scroll area takes ownership of the content. Being resizable, it fits the content to its
    // own width, so labels wrap instead of needing a horizontal bar.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("companion-reserve-form"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Brings the lasting fields in line with the view and then lets fillDynamic() redraw the rest. It
// relies on buildForm() having run, since apart from the offer field the widgets are used without
// null checks.
void CompanionReservePage::renderForm(const CompanionReserveView &view)
{
    const std::optional<CompanionProduct> product = view.product();
    if (!product)
        return;
    // Everything written to the fields up to the reset below comes from the state, and their
    // change handlers ignore it.
    m_filling = true;
    const bool locked = view.inputsLocked();
    if (m_offer) {
        // Writing is skipped when the text already matches, because setText() moves the cursor to
        // the end. Typing 5 after the 1 of 120 makes both the field and the state 1520, so nothing
        // is written and the cursor stays behind the 5. The notes and contact fields are compared
        // for the same reason.
        if (m_offer->text() != view.offer)
            m_offer->setText(view.offer);
        m_offer->setEnabled(!view.textLocked());
        showReserveError(m_offerError, view.offerError(), view.validated);
    }
    if (m_notes->toPlainText() != view.notes)
        m_notes->setPlainText(view.notes);
    // Read-only rather than disabled, so the text can still be selected and copied. A revision may
    // edit its notes, unlike its contact data below.
    m_notes->setReadOnly(view.isRequote() || view.locked);
    if (m_contactName->text() != view.contactName)
        m_contactName->setText(view.contactName);
    if (m_contactPhone->text() != view.contactPhone)
        m_contactPhone->setText(view.contactPhone);
    // Contact data is fixed for a revision as well as a requote, so these fields can be typed into
    // only for a new booking or an offer, and only until the view is locked.
    const bool contactsFixed = view.isRevision() || view.isRequote() || view.locked;
    m_contactName->setReadOnly(contactsFixed);
    m_contactPhone->setReadOnly(contactsFixed);
    showReserveError(m_contactNameError, view.contactNameError(), view.validated);
    showReserveError(m_contactPhoneError, view.contactPhoneError(), view.validated);
    // No comparison is needed here: toggled fires only when the value really changes, and
    // m_filling covers that case.
    m_agreed->setChecked(view.agreed);
    m_agreed->setEnabled(!locked);
    // Reset before fillDynamic(), which writes to none of the guarded fields.
    m_filling = false;
    fillDynamic(view, *product);
}

// Rebuilds the panels that hold no typed text, guarded by a key of the values they show. Anything
// new displayed below needs an entry in that key, or a change to it would not reach the screen
// until something else changed. A quote counts as new when its id or its payable amount differs.
void CompanionReservePage::fillDynamic(const CompanionReserveView &view, const CompanionProduct &product)
{
    const NuvoColorTokens colors = NuvoColorTokens::light();
    const bool locked = view.inputsLocked();
    // Rebuilt only when what they show changed: a keystroke in a field or the runner's idle turn leaves them be.
    const QStringList shown { product.id, product.title, product.locationName, product.description, product.rules,
        QString::number(product.priceMinor), QString::number(product.durationMinutes), QString::number(product.maxAdults),
        QString::number(product.maxChildren), view.dateText(), view.timeText(), view.startNotice().value_or(QString()),
        QString::number(view.adults), QString::number(view.children), QString::number(int(locked)),
        QString::number(int(view.commandRunning)), QString::number(int(view.locked)), QString::number(int(view.validated)),
        QString::number(int(view.window.has_value())), view.coupon ? view.coupon->item.id : QString(),
        view.quote ? view.quote->id + QString::number(view.quote->payableMinor) : QString(),
        QString::number(int(view.priorBooking.has_value())) };
    // The key built above is never an empty list, while a new form starts with an empty one, so
    // the first pass over a form always fills its layouts.
    if (shown == m_dynamicKey)
        return;
    m_dynamicKey = shown;
    clearReserveLayout(m_top);
    if (view.isOffer()) {
        auto *rule = new CompanionPanel;
        rule->addView(companionReservePickerRow(NuvoIconShape::Compass, QStringLiteral("服务类型、地点与时长"),
            product.title + QStringLiteral(" · ") + product.locationName + QStringLiteral(" · ")
                + QString::number(product.durationMinutes) + QStringLiteral("分钟"),
            [this] { runModal(&CompanionReservePage::pickRule); }, !locked, QStringLiteral("reserve-rule")));
        rule->addView(companionReserveText(
            QStringLiteral("参考价 ") + companionMoney(product.priceMinor) + QStringLiteral("，可自行报价"),
            CompanionStyle::standard().reserveSmallTextSize, true));
        m_top->addWidget(rule);
    }

    clearReserveLayout(m_middle);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 4, 4, 0);
    auto *icon = new NuvoLabel;
    // Drawn for the pixel ratio of the screen so that the icon stays sharp: at a ratio of 2, 24
    // logical pixels cover 48 physical ones.
    icon->setPixmap(NuvoIcons::pixmap(NuvoIconShape::Calendar, colors.accent, 24, devicePixelRatioF()));
    headerRow->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    NuvoLabel *title = companionReserveText(
        product.title, CompanionStyle::standard().reserveTitleTextSize, false, QStringLiteral("reserve-product-title"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    titles->addWidget(title);
    if (!product.locationName.isEmpty())
        titles->addWidget(
            companionReserveText(product.locationName, CompanionStyle::standard().reserveSmallTextSize, true));
    headerRow->addLayout(titles, 1);
    m_middle->addWidget(header);
    if (view.mode == CompanionReserveMode::requote)
        m_middle->addWidget(companionReserveText(QStringLiteral("本次按当前商品和优惠规则重新报价。确认新费用后，原预约"
                                                                "关闭并重新匹配人员；原现场联系人授权不会自动转移。"),
            CompanionStyle::standard().reserveBodyTextSize, true));
    if (const std::optional<QString> notice = view.startNotice()) {
        NuvoLabel *label = companionReserveText(
            *notice, CompanionStyle::standard().reserveBodyTextSize, false, QStringLiteral("reserve-start-notice"));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colors.warning);
        label->setPalette(palette);
        m_middle->addWidget(label);
    }

    auto *when = new CompanionPanel;
    // A revision can be moved without a booking window, the other modes cannot. Without a window
    // both rows get an empty handler, in line with pickDate(), which would return without opening
    // anything.
    const bool pickable = view.isRevision() || view.window.has_value();
    std::function<void()> onDate;
    std::function<void()> onTime;
    if (pickable) {
        onDate = [this] { runModal(&CompanionReservePage::pickDate); };
        onTime = [this] { runModal(&CompanionReservePage::pickTime); };
    }
    when->addView(companionReservePickerRow(NuvoIconShape::Calendar, QStringLiteral("出行日期"), view.dateText(),
        onDate, !view.commandRunning && !view.locked, QStringLiteral("reserve-date")));
    when->addView(reserveDivider());
    when->addView(companionReservePickerRow(NuvoIconShape::Clock, QStringLiteral("出行时间（北京时间）"), view.timeText(),
        onTime, !view.commandRunning && !view.locked, QStringLiteral("reserve-time")));
    m_middle->addWidget(when);

    auto *duration = new CompanionPanel;
    duration->addView(companionSectionTitle(QStringLiteral("服务时长")));
    duration->addView(
        companionReserveText(view.isOffer() ? QString(QString::number(product.durationMinutes) + QStringLiteral("分钟"))
                                            : QString(QString::number(product.durationMinutes)
                                                + QStringLiteral("分钟 · ") + companionMoney(product.priceMinor)),
            CompanionStyle::standard().reserveRowTextSize));
    if (!product.description.isEmpty())
        duration->addView(
            companionReserveText(product.description, CompanionStyle::standard().reserveBodyTextSize, true));
    m_middle->addWidget(duration);

    auto *people = new CompanionPanel;
    people->addView(companionSectionTitle(QStringLiteral("出行人数")));
    // Capturing by reference works because the lambda is called only inside this function. The
    // connection made in it lives longer and so captures the page and adultsRow by value.
    const auto stepper = [&](bool adultsRow) {
        CompanionPeopleStepper::Options options;
        options.label = adultsRow ? QStringLiteral("成人") : QStringLiteral("儿童");
        options.icon = adultsRow ? NuvoIconShape::Person : NuvoIconShape::People;
        options.value = adultsRow ? view.adults : view.children;
        // At least one adult is required, while children may be zero. With maxAdults 4 and
        // maxChildren 2 the ranges are 1 to 4 and 0 to 2.
        options.minimum = adultsRow ? 1 : 0;
        options.maximum = int(adultsRow ? product.maxAdults : product.maxChildren);
        options.disabled = locked;
        if (view.validated)
            options.error = view.peopleError(adultsRow);
        options.key = adultsRow ? QStringLiteral("reserve-adults") : QStringLiteral("reserve-children");
        auto *row = new CompanionPeopleStepper(options);
        // The stepper asks for a value and the state decides. Going from 1 to 2 adults calls
        // setAdults(2); once the view says 2, the key differs and a new stepper showing 2 replaces
        // the one that sent the signal. That is why clearReserveLayout() must not delete widgets
        // on the spot.
        connect(row, &CompanionPeopleStepper::valueRequested, this, [this, adultsRow](int value) {
            if (adultsRow)
                m_state->setAdults(value);
            else
                m_state->setChildren(value);
        });
        return row;
    };
    people->addView(stepper(true));
    people->addView(stepper(false));
    people->addView(companionReserveText(
        QStringLiteral("儿童需成年监护人全程同行"), CompanionStyle::standard().reserveSmallTextSize, true));
    m_middle->addWidget(people);

    if (m_costPanel) {
        clearReserveLayout(m_costs);
        m_costs->addWidget(companionSectionTitle(QStringLiteral("优惠与费用")));
        MineSettingRowOptions coupon;
        // A coupon may come without a title and then gets a general name. The subtitle gives its
        // face value only, since the real deduction is known from the quote.
        if (view.coupon) {
            coupon.title = view.coupon->item.title.isEmpty() ? QStringLiteral("服务优惠券") : view.coupon->item.title;
            coupon.subtitle = QStringLiteral("面额 ") + companionMoney(view.coupon->item.discountMinor) + QStringLiteral(" · 实际抵扣以核算结果为准");
        } else {
            coupon.title = QStringLiteral("选择优惠券");
            coupon.subtitle = QStringLiteral("选择可用服务券，核算优惠后费用");
        }
        auto *couponIcon = new NuvoLabel;
        couponIcon->setPixmap(NuvoIcons::pixmap(NuvoIconShape::Ticket, colors.accent, 20, devicePixelRatioF()));
        coupon.leading = couponIcon;
        coupon.onTap = [this] { runModal(&CompanionReservePage::pickCoupon); };
        coupon.interactive = !locked;
        coupon.horizontalInset = 0;
        coupon.key = QStringLiteral("reserve-coupon-picker");
        m_costs->addWidget(new MineSettingRow(std::move(coupon)));
        if (view.quote) {
            m_costs->addWidget(companionReserveCostRow(QStringLiteral("服务原价"), companionMoney(view.quote->totalMinor), false, QStringLiteral("reserve-total")));
            // The discount is derived, not read: a total of 20000 and a payable amount of 18000
            // minor units give a row of minus 2000. Equal amounts give no row at all.
            if (view.quote->totalMinor != view.quote->payableMinor)
                m_costs->addWidget(companionReserveCostRow(QStringLiteral("优惠抵扣"),
                    QStringLiteral("-") + companionMoney(view.quote->totalMinor - view.quote->payableMinor), false, QStringLiteral("reserve-discount")));
            m_costs->addWidget(companionReserveCostRow(QStringLiteral("应付"), companionMoney(view.quote->payableMinor), true, QStringLiteral("reserve-payable")));
            m_costs->addWidget(
                companionReserveText(QStringLiteral("报价有效至 ") + companionTime(view.quote->expiresAt),
                    CompanionStyle::standard().reserveSmallTextSize, true, QStringLiteral("reserve-quote-expiry")));
            // Sets the old amount beside the new one, so the buyer can compare before agreeing to
            // the requote.
            if (view.mode == CompanionReserveMode::requote && view.priorBooking)
                m_costs->addWidget(companionReserveText(QStringLiteral("原预约应付 ")
                        + companionMoney(view.priorBooking->payableMinor) + QStringLiteral("；本次以以上新报价为准。"),
                    CompanionStyle::standard().reserveSmallTextSize, true));
            m_costs->addWidget(companionReserveText(QStringLiteral("发布后等待人员接单。确认具体人员后再支付。"),
                CompanionStyle::standard().reserveSmallTextSize, true));
        }
    }

    clearReserveLayout(m_rules);
    if (!product.rules.isEmpty())
        m_rules->addWidget(companionReserveText(
            product.rules, CompanionStyle::standard().reserveBodyTextSize, false, QStringLiteral("reserve-rules")));
    if (view.isRevision() && view.priorBooking)
        m_rules->addWidget(
            companionReserveText(QStringLiteral("原服务时长 ") + QString::number(view.priorBooking->durationMinutes)
                    + QStringLiteral("分钟 · 原应付 ") + companionMoney(view.priorBooking->payableMinor),
                CompanionStyle::standard().reserveBodyTextSize, true));
}

// Picks the day and, except for a revision, goes straight on to the hour and minute. A revision
// changes the day only and keeps its time. The start is not stored before the last step, so
// closing a sheet midway leaves the earlier one as it was.
QCoro::Task<void> CompanionReservePage::pickDate(QPointer<CompanionReservePage> self)
{
    const CompanionReserveView view = self->m_state->state();
    const std::optional<CompanionProduct> product = view.product();
    if (!product)
        co_return;
    Clock &clock = self->m_state->clock();
    const Instant now = clock.now();
    const std::optional<CompanionBookingWindow> window = CompanionBookingWindow::forProduct(*product, now);
    // A revision may go on without a window; its range is then today up to 365 days ahead.
    if (!view.isRevision() && !window)
        co_return;
    const QDate today = CompanionBookingWindow::day(now);
    const QDate first = window ? CompanionBookingWindow::day(window->start) : today;
    const QDate last = window ? CompanionBookingWindow::day(window->end) : today.addDays(365);
    QDate initial = view.startAt ? CompanionBookingWindow::day(*view.startAt) : first;
    // The stored start can lie outside the range, for instance when the window has moved on since
    // it was chosen. With a window from the 10th to the 20th, a start on the 8th opens the picker
    // on the 10th. std::clamp needs first to be no later than last.
    initial = std::clamp(initial, first, last);
    auto picking = showNuvoDatePicker(self, first, initial, last);
    const std::optional<QDate> date = co_await std::move(picking);
    if (!self || !date)
        co_return;
    // The state is read again after the wait, as it may have changed while the picker was open;
    // the copy taken at the top is no longer used.
    if (!self->m_state->state().isRevision()) {
        co_await pickBoundedTime(self, *date);
        co_return;
    }
    const std::optional<Instant> current = self->m_state->state().startAt;
    // Keeps the Beijing time of the current start, or 9:00 if there is none, and drops the
    // seconds: 14:30:25 becomes 14:30 on the new day.
    const QTime time = current ? current->toBeijing().time() : QTime(9, 0);
    self->m_state->setStartAt(companionInstantOfBeijing(*date, QTime(time.hour(), time.minute())));
}

// Asks for the hour and then for a time within it, offering only instants the booking window
// allows on that day. Nothing is stored unless both sheets are answered.
QCoro::Task<void> CompanionReservePage::pickBoundedTime(QPointer<CompanionReservePage> self, QDate day)
{
    // Computed anew on each call from the current product and clock, because the window depends on
    // the time and moves while a sheet is open. It holds self by reference, so it may be called
    // only after self has been tested.
    const auto candidates = [&self, day]() -> QList<Instant> {
        const std::optional<CompanionProduct> product = self->m_state->state().product();
        if (!product)
            return {};
        const std::optional<CompanionBookingWindow> window
            = CompanionBookingWindow::forProduct(*product, self->m_state->clock().now());
        return window ? window->times(day) : QList<Instant> {};
    };
    const QList<Instant> minutes = candidates();
    if (minutes.isEmpty())
        co_return;
    QList<NuvoChoice<int>> hours;
    for (const Instant &minute : minutes) {
        const int hour = minute.toBeijing().time().hour();
        // Compares with the last entry only, so it relies on the times arriving grouped by hour:
        // 09:00, 09:30 and 10:00 give the two choices 09 and 10.
        if (hours.isEmpty() || hours.last().value != hour)
            hours.append({ hour, QStringLiteral("%1时").arg(hour, 2, 10, QLatin1Char('0')) });
    }
    auto choosingHour = showNuvoChoiceSheet<int>(self, hours, QStringLiteral("选择出行小时（北京时间）"));
    const std::optional<int> hour = co_await std::move(choosingHour);
    if (!self || !hour)
        co_return;
    QList<NuvoChoice<qint64>> choices;
    // The list is drawn up again rather than reusing the one behind the hour sheet, so times that
    // have dropped out meanwhile are not offered.
    for (const Instant &minute : candidates()) {
        // The choice carries the exact instant in microseconds and the label is only for reading,
        // so no time has to be parsed back from text.
        if (minute.toBeijing().time().hour() == *hour)
            choices.append({ minute.micros(), reserveMinuteLabel(minute) });
    }
    // The chosen hour may have no times left by now; the start then stays as it was.
    if (choices.isEmpty())
        co_return;
    auto choosingMinute = showNuvoChoiceSheet<qint64>(self, choices, QStringLiteral("选择出行时间（北京时间）"));
    const std::optional<qint64> chosen = co_await std::move(choosingMinute);
    if (!self || !chosen)
        co_return;
    const Instant start = Instant::fromMicros(*chosen);
    const std::optional<CompanionProduct> product = self->m_state->state().product();
    const std::optional<CompanionBookingWindow> window
        = product ? CompanionBookingWindow::forProduct(*product, self->m_state->clock().now()) : std::nullopt;
    // A last check against the window as it is now. If the chosen time has fallen out of it while
    // the sheet was open, the start is cleared instead of keeping the previous one, and the buyer
    // has to choose again.
    self->m_state->setStartAt(window && window->contains(start) ? std::optional(start) : std::nullopt);
}

// Outside a revision a time needs a day first: with no start yet the date picker opens and leads
// on to the time, otherwise the times of the chosen day are offered. Both are awaited directly
// because runModal() already holds the flag for this chain.
QCoro::Task<void> CompanionReservePage::pickTime(QPointer<CompanionReservePage> self)
{
    const CompanionReserveView view = self->m_state->state();
    if (!view.isRevision()) {
        if (!view.startAt)
            co_await pickDate(self);
        else
            co_await pickBoundedTime(self, CompanionBookingWindow::day(*view.startAt));
        co_return;
    }
    // A revision uses a different picker, which is given the clock and the current start but no
    // booking window.
    auto picking = companionPickTime(self, self->m_state->clock(), view.startAt);
    const std::optional<Instant> start = co_await std::move(picking);
    if (self && start)
        self->m_state->setStartAt(start);
}

// The choices carry only the id of a rule, and the state is handed that id, not the product copied
// from the list when the sheet opened.
QCoro::Task<void> CompanionReservePage::pickRule(QPointer<CompanionReservePage> self)
{
    const CompanionReserveView view = self->m_state->state();
    QList<NuvoChoice<QString>> choices;
    if (view.rules.hasValue()) {
        for (const CompanionProduct &rule : view.rules.value().items)
            choices.append({ rule.id, rule.title + QStringLiteral(" · ") + rule.locationName + QStringLiteral(" · ")
                                          + QString::number(rule.durationMinutes) + QStringLiteral("分钟 · 参考")
                                          + companionMoney(rule.priceMinor) });
    }
    auto choosing = showNuvoChoiceSheet<QString>(self, choices, QStringLiteral("选择服务与时长"));
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (self && chosen)
        self->m_state->setRule(*chosen);
}

QCoro::Task<void> CompanionReservePage::pickCoupon(QPointer<CompanionReservePage> self)
{
    auto choosing = showCompanionCouponPicker(self, self->m_state->makeCouponPicker());
    const std::optional<CompanionCouponSelection> selection = co_await std::move(choosing);
    // No selection leaves the current coupon in place. Otherwise the coupon of the selection is
    // passed on as it is.
    if (self && selection)
        self->m_state->setCoupon(selection->coupon);
}
