/*
 * Lets the buyer pick one coupon, or none, from a paged list in a bottom sheet and hands the
 * answer to an awaiting caller. The picker state owns the page and the selection: the buttons ask
 * it to move or reload, and its notifications run render(), which switches the body between
 * loading, error and list. Row texts are computed from that state on demand. A pick is stored in
 * m_chosen before the sheet finishes with a result code, and selection() turns code and coupon
 * into the returned value.
 */
#include "components/companion/companion_coupon_picker_sheet.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_paged_list.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_coupon_row_delegate.h"
#include "components/companion/companion_formats.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_coupon_picker_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qreal kCouponSheetHeight = 0.85;
// Codes given to finish() and read back in selection(). Closing without an answer is a third
// outcome, passed as an empty optional.
constexpr int kCouponNone = 0;
constexpr int kCouponChosen = 1;

// The benefit pages' plain text, as the label it is.
NuvoLabel *couponText(const QString &text, int pixelSize, const QColor &color, int weight = 400)
{
    // The cast is unchecked: it holds as long as companionBenefitText builds a NuvoLabel. Callers
    // need the label type for setAlignment and setWordWrap.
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
    // Leaves the caller's earlier choice alone: selection() then gives nullopt, unlike "不使用优惠券",
    // which gives a selection without a coupon.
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
    // Decided once, while the sheet is built; render() does not touch this check mark.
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

    // The delegate keeps no texts but asks rowContent() whenever it measures, paints or handles a
    // click, so rows follow the current state.
    m_rows = new CompanionCouponRowDelegate(
        [this](const CompanionSelectableCoupon &coupon) { return rowContent(coupon); }, this);
    // The signal carries just the id; choose() looks the coupon up again and repeats the check
    // that it can be used.
    connect(m_rows, &CompanionCouponRowDelegate::chosen, this, [this](const QString &id) { choose(id); });
    NuvoPagedListOptions<CompanionSelectableCoupon> options;
    options.store = m_state->list();
    options.itemDelegate = m_rows;
    options.itemData = [](const CompanionSelectableCoupon &coupon, int role) -> QVariant {
        if (role == Qt::DisplayRole)
            return coupon.item.title;
        return {};
    };
    // The empty panel of the footer says it; a failed page shows the error panel around the list.
    options.emptyLabel = QString();
    options.showFailures = false;
    options.padding = QMargins(0, 4, 0, 4);
    // makeFooter() also sets m_empty, m_pager, the two page buttons and m_pageNumber, which
    // render() dereferences, so it has to run before the subscription below.
    options.footer = makeFooter();
    m_list = new NuvoPagedList<CompanionSelectableCoupon>(std::move(options));
    m_list->setObjectName(QStringLiteral("companion-coupon-list"));

    m_body = new CompanionAsyncView;
    m_body->setObjectName(QStringLiteral("companion-coupon-body"));
    connect(m_body, &CompanionAsyncView::retryRequested, this, [this] { m_state->reload(); });
    column->addWidget(m_body, 1);
    // Makes the content fill the sheet even when the list is short: in a window 1000 high, 850 - 8
    // = 842. The anchor must not be null here.
    content->setMinimumHeight(int(anchor->window()->height() * kCouponSheetHeight) - 8);
    setContent(content);
    // Stands last because render() uses the body, the list and the footer made above. The view
    // passed in is ignored, as render() reads the same state itself.
    m_state->subscribe(this, [this](const CompanionCouponPickerView &) { render(); });
}

CompanionCouponPickerSheet::~CompanionCouponPickerSheet() = default;

void CompanionCouponPickerSheet::render()
{
    const CompanionCouponPickerView &view = m_state->state();
    // Loading and failure return early, since the page has no value to read then. The footer keeps
    // its previous settings meanwhile, which does not show because the body displays something
    // else in place of the list.
    if (view.page.isLoading()) {
        m_body->showLoading();
        return;
    }
    if (view.page.hasError()) {
        m_body->showError(failureText(view.page.error(), FailureTextDomain::companion));
        return;
    }
    // The footer is brought up to date before the list is put back, so the page appears with its
    // own number and buttons.
    m_empty->setVisible(view.page.value().items.isEmpty());
    m_pager->setVisible(view.showsPager());
    m_previous->setEnabled(view.canGoBack());
    m_next->setEnabled(view.nextCursor().has_value());
    m_pageNumber->setText(view.pageText());
    m_body->showContent(m_list);
    // The reasons and the selection depend on the state as much as on the rows.
    m_list->update();
}

QWidget *CompanionCouponPickerSheet::makeFooter()
{
    const NuvoColorTokens colors = NuvoColorTokens::light();
    auto *footer = new QWidget;
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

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
    // Hidden until render() has seen a loaded page without items; otherwise the sheet could claim
    // there are no coupons before knowing it. The pager below starts hidden likewise.
    empty->hide();
    column->addWidget(empty);
    m_empty = empty;

    auto *pager = new QWidget;
    pager->setObjectName(QStringLiteral("companion-coupon-pager"));
    auto *row = new QHBoxLayout(pager);
    row->setContentsMargins(0, 0, 0, 0);
    m_previous = new QPushButton(QStringLiteral("上一页"));
    m_previous->setObjectName(QStringLiteral("companion-coupon-previous"));
    NuvoTheme::setButtonKind(m_previous, NuvoButtonKind::Text);
    connect(m_previous, &QPushButton::clicked, this, [this] { m_state->previousPage(); });
    m_next = new QPushButton(QStringLiteral("下一页"));
    m_next->setObjectName(QStringLiteral("companion-coupon-next"));
    NuvoTheme::setButtonKind(m_next, NuvoButtonKind::Text);
    connect(m_next, &QPushButton::clicked, this, [this] { m_state->nextPage(); });
    m_pageNumber = couponText(QString(), 13, colors.muted);
    m_pageNumber->setObjectName(QStringLiteral("companion-coupon-page"));
    // Keeps the page number on one line between the two stretches.
    m_pageNumber->setWordWrap(false);
    row->addWidget(m_previous);
    row->addStretch(1);
    row->addWidget(m_pageNumber);
    row->addStretch(1);
    row->addWidget(m_next);
    pager->hide();
    column->addWidget(pager);
    m_pager = pager;
    return footer;
}

CompanionCouponRowContent CompanionCouponPickerSheet::rowContent(const CompanionSelectableCoupon &coupon) const
{
    const CompanionCouponPickerView &view = m_state->state();
    const CompanionBenefitItem &item = coupon.item;
    CompanionCouponRowContent content;
    content.id = item.id;
    content.title = item.title.isEmpty() ? QStringLiteral("服务优惠券") : item.title;
    content.amount = companionMoney(item.discountMinor);
    // A minimum of 0 or less counts as no limit; from 1 minor unit on, the amount is spelled out.
    content.minimum = item.minOrderMinor < 1 ? QStringLiteral("无最低订单金额限制")
                                             : QString(QStringLiteral("满") + companionMoney(item.minOrderMinor) + QStringLiteral("可用"));
    content.validity = item.expiresAt ? QString(QStringLiteral("有效至 ") + companionTime(item.expiresAt)) : QStringLiteral("有效期待核验");
    content.rules = item.rules;
    // A reason means the coupon cannot be used, and it outranks the selection: a selected coupon
    // that has one reads "不可使用", not "已选择此券".
    content.reason = view.reason(coupon);
    const bool selected = view.selectedId && *view.selectedId == item.id;
    content.button = content.reason ? QStringLiteral("不可使用") : (selected ? QStringLiteral("已选择此券") : QStringLiteral("使用此券"));
    return content;
}

void CompanionCouponPickerSheet::choose(const QString &couponId)
{
    const CompanionCouponPickerView &shown = m_state->state();
    // The page may have been replaced or be loading again by the time a click arrives. Without a
    // value there is nothing to choose from, and the sheet stays open.
    if (!shown.page.hasValue())
        return;
    for (const CompanionSelectableCoupon &coupon : shown.page.value().items) {
        // An id that is not on the current page, or whose coupon now has a reason against it,
        // falls through without closing the sheet.
        if (coupon.item.id == couponId && !shown.reason(coupon)) {
            // Must come before finish(): the handler connected in selection() copies m_chosen when
            // the sheet reports that it finished.
            m_chosen = coupon;
            finish(kCouponChosen);
            return;
        }
    }
}

QCoro::Task<std::optional<CompanionCouponSelection>> CompanionCouponPickerSheet::selection()
{
    // Shared between this coroutine and the handler below, so the chosen coupon outlives the
    // sheet. Call selection() before the sheet closes, or the handler misses the signal and the
    // copy stays empty.
    auto chosen = std::make_shared<std::optional<CompanionSelectableCoupon>>();
    connect(this, &NuvoOverlay::finished, this, [this, chosen](std::optional<int>) { *chosen = m_chosen; });
    // The sheet deletes itself once closed: nothing of it is touched after the wait.
    const std::optional<int> result = co_await this->result();
    // No result means closed without an answer. The "none" code gives a default selection, and the
    // remaining code wraps the coupon copied by the handler.
    if (!result)
        co_return std::nullopt;
    if (*result == kCouponNone)
        co_return CompanionCouponSelection {};
    co_return CompanionCouponSelection { *chosen };
}

QCoro::Task<std::optional<CompanionCouponSelection>> showCompanionCouponPicker(
    QWidget *context, std::unique_ptr<CompanionCouponPickerState> state)
{
    // Not deleted here, as the sheet does that itself after closing.
    auto *sheet = new CompanionCouponPickerSheet(context, std::move(state));
    co_return co_await sheet->selection();
}
