#include "components/companion/companion_coupon_picker_sheet.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/companion/companion_coupon_picker_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qreal kCouponSheetHeight = 0.85;
constexpr int kCouponNone = 0;
constexpr int kCouponChosen = 1;

// The benefit pages' plain text, as the label it is.
NuvoLabel *couponText(const QString &text, int pixelSize, const QColor &color, int weight = 400)
{
    return static_cast<NuvoLabel *>(companionBenefitText(text, pixelSize, weight, color));
}

} // namespace

CompanionCouponPickerSheet::CompanionCouponPickerSheet(QWidget *anchor, std::unique_ptr<CompanionCouponPickerState> state)
    : NuvoBottomSheet(anchor, NuvoColorTokens::light().surface, NuvoColorTokens::light().sheetBarrier, 16, kCouponSheetHeight)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("companion-coupon-picker"));
    const NuvoColorTokens colors = NuvoColorTokens::light();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(couponText(QStringLiteral("选择优惠券"), 20, colors.text, 600), 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("companion-coupon-close"));
    close->setIcon(NuvoIcons::icon(NuvoIconShape::Close, colors.text, 22));
    close->setIconSize(QSize(22, 22));
    close->setToolTip(QStringLiteral("关闭选券"));
    close->setAccessibleName(QStringLiteral("关闭选券"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(couponText(QStringLiteral("根据当前套餐选择，实际抵扣金额以重新核算的费用为准。"), 13, colors.muted));
    auto *divider = new QFrame;
    NuvoTheme::setSurfaceKind(divider, NuvoSurfaceKind::Divider);
    column->addWidget(divider);

    auto *none = new QPushButton;
    none->setObjectName(QStringLiteral("companion-no-coupon"));
    none->setFlat(true);
    none->setCursor(Qt::PointingHandCursor);
    auto *noneRow = new QHBoxLayout(none);
    noneRow->setContentsMargins(4, 10, 4, 10);
    noneRow->addWidget(couponText(QStringLiteral("不使用优惠券"), 15, colors.text), 1);
    if (!m_state->state().selectedId) {
        auto *check = new NuvoLabel;
        check->setObjectName(QStringLiteral("companion-no-coupon-check"));
        check->setPixmap(NuvoIcons::pixmap(NuvoIconShape::Check, colors.accent, 20, devicePixelRatioF()));
        noneRow->addWidget(check);
    }
    none->setMinimumHeight(44);
    connect(none, &QPushButton::clicked, this, [this] {
        m_chosen.reset();
        finish(kCouponNone);
    });
    column->addWidget(none);

    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-coupon-body"));
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] { m_state->reload(); });
    column->addWidget(m_body, 1);
    content->setMinimumHeight(int(anchor->window()->height() * kCouponSheetHeight) - 8);
    setContent(content);
    m_state->subscribe(this, [this](const CompanionCouponPickerView &) { render(); });
}

CompanionCouponPickerSheet::~CompanionCouponPickerSheet() = default;

void CompanionCouponPickerSheet::render()
{
    const CompanionCouponPickerView &view = m_state->state();
    if (view.page.isLoading())
        m_body->showLoading();
    else if (view.page.hasError())
        m_body->showError(companionFailureText(view.page.error()));
    else
        m_body->showContent(list());
}

QWidget *CompanionCouponPickerSheet::list()
{
    const CompanionCouponPickerView &view = m_state->state();
    const NuvoColorTokens colors = NuvoColorTokens::light();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    const QList<CompanionSelectableCoupon> &items = view.page.value().items;
    if (items.isEmpty()) {
        auto *empty = new CompanionPanel;
        empty->setObjectName(QStringLiteral("companion-coupon-empty"));
        auto *icon = new NuvoLabel;
        icon->setPixmap(NuvoIcons::pixmap(NuvoIconShape::Ticket, colors.muted, 44, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        empty->addView(icon);
        auto *title = couponText(QStringLiteral("暂无优惠券"), 16, colors.text, 600);
        title->setAlignment(Qt::AlignCenter);
        empty->addView(title);
        auto *hint = couponText(QStringLiteral("可以不使用优惠券，继续预约。"), 13, colors.muted);
        hint->setAlignment(Qt::AlignCenter);
        empty->addView(hint);
        column->addWidget(empty);
    }
    for (int index = 0; index < items.size(); ++index)
        column->addWidget(couponPanel(items.at(index), index));
    if (view.showsPager()) {
        auto *pager = new QWidget;
        pager->setObjectName(QStringLiteral("companion-coupon-pager"));
        auto *row = new QHBoxLayout(pager);
        row->setContentsMargins(0, 0, 0, 0);
        auto *previous = new QPushButton(QStringLiteral("上一页"));
        previous->setObjectName(QStringLiteral("companion-coupon-previous"));
        NuvoTheme::setButtonKind(previous, NuvoButtonKind::Text);
        previous->setEnabled(view.canGoBack());
        connect(previous, &QPushButton::clicked, this, [this] { m_state->previousPage(); });
        auto *next = new QPushButton(QStringLiteral("下一页"));
        next->setObjectName(QStringLiteral("companion-coupon-next"));
        NuvoTheme::setButtonKind(next, NuvoButtonKind::Text);
        next->setEnabled(view.nextCursor().has_value());
        connect(next, &QPushButton::clicked, this, [this] { m_state->nextPage(); });
        auto *number = couponText(view.pageText(), 13, colors.muted);
        number->setObjectName(QStringLiteral("companion-coupon-page"));
        number->setWordWrap(false);
        row->addWidget(previous);
        row->addStretch(1);
        row->addWidget(number);
        row->addStretch(1);
        row->addWidget(next);
        column->addWidget(pager);
    }
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("companion-coupon-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    return scroll;
}

QWidget *CompanionCouponPickerSheet::couponPanel(const CompanionSelectableCoupon &coupon, int index)
{
    const CompanionCouponPickerView &view = m_state->state();
    const NuvoColorTokens colors = NuvoColorTokens::light();
    const CompanionBenefitItem &item = coupon.item;
    const std::optional<QString> reason = view.reason(coupon);
    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion-coupon-") + item.id);

    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(couponText(item.title.isEmpty() ? QStringLiteral("服务优惠券") : item.title, 16, colors.text, 600), 1);
    auto *amount = couponText(companionMoney(item.discountMinor), 22, reason ? colors.muted : colors.accent, 700);
    amount->setWordWrap(false);
    row->addWidget(amount, 0, Qt::AlignTop);
    panel->addView(top);
    panel->addView(couponText(item.minOrderMinor < 1 ? QStringLiteral("无最低订单金额限制")
                                                     : QString(QStringLiteral("满") + companionMoney(item.minOrderMinor) + QStringLiteral("可用")),
        14, colors.text));
    panel->addView(couponText(
        item.expiresAt ? QString(QStringLiteral("有效至 ") + companionTime(item.expiresAt)) : QStringLiteral("有效期待核验"), 13,
        colors.muted));
    if (!item.rules.isEmpty())
        panel->addView(couponText(item.rules, 13, colors.muted));
    if (reason) {
        auto *why = couponText(*reason, 13, colors.error);
        why->setObjectName(QStringLiteral("companion-coupon-reason-") + item.id);
        panel->addView(why);
    }
    const bool selected = view.selectedId && *view.selectedId == item.id;
    auto *button = new QPushButton(reason ? QStringLiteral("不可使用")
                                          : (selected ? QStringLiteral("已选择此券") : QStringLiteral("使用此券")));
    button->setObjectName(QStringLiteral("select-coupon-") + item.id);
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Outlined);
    button->setEnabled(!reason);
    if (!reason) {
        connect(button, &QPushButton::clicked, this, [this, index] {
            const CompanionCouponPickerView &shown = m_state->state();
            if (!shown.page.hasValue() || index >= shown.page.value().items.size())
                return;
            m_chosen = shown.page.value().items.at(index);
            finish(kCouponChosen);
        });
    }
    panel->addView(button);
    return panel;
}

QCoro::Task<std::optional<CompanionCouponSelection>> CompanionCouponPickerSheet::selection()
{
    auto chosen = std::make_shared<std::optional<CompanionSelectableCoupon>>();
    connect(this, &NuvoOverlay::finished, this, [this, chosen](std::optional<int>) { *chosen = m_chosen; });
    // The sheet deletes itself once closed: nothing of it is touched after the wait.
    const std::optional<int> result = co_await this->result();
    if (!result)
        co_return std::nullopt;
    if (*result == kCouponNone)
        co_return CompanionCouponSelection {};
    co_return CompanionCouponSelection { *chosen };
}

QCoro::Task<std::optional<CompanionCouponSelection>> showCompanionCouponPicker(
    QWidget *context, std::unique_ptr<CompanionCouponPickerState> state)
{
    auto *sheet = new CompanionCouponPickerSheet(context, std::move(state));
    co_return co_await sheet->selection();
}
