/*
 * Shows one support request and its replies, rebuilt from the controller's state through the
 * holder. render() collects the widgets in display order and swaps the whole list into the
 * sections widget. A request held in the state is drawn even while a read runs or after it failed,
 * so the last known replies stay readable. Adding to the request is possible only while the state
 * is confirmed.
 */
#include "pages/membership/membership_support_detail_page.h"

#include "api/membership/membership_support_records.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_shared_views.h"
#include "components/membership/membership_support_views.h"
#include "components/membership/membership_view_style.h"
#include "constants/routes/app_routes.h"
#include "pages/membership/membership_support_scaffold.h"
#include "viewmodels/membership/membership_support_detail_state.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *supportDetailText(const QString &text, const NuvoTextStyle &style, const QString &objectName = {})
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(objectName);
    // Keeps message text literal. With Qt's default of detecting the format, a message containing
    // "<b>" could be laid out as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(style.font);
    // HexArgb keeps the alpha: half-transparent black becomes "#80000000", where the default form
    // would drop the 80.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    return label;
}

QWidget *supportUpdateCard(const SupportUpdate &update)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *column = new QWidget;
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(style.subtitleGap * 2);
    // A copy, because the style is shared and const; only this heading gets the heavier weight.
    NuvoTextStyle heading = style.rowTitle;
    heading.font.setWeight(QFont::DemiBold);
    lines->addWidget(supportDetailText(MembershipSupportDetailPage::updateHeading(update.kind), heading));
    lines->addWidget(supportDetailText(update.message, style.rowTitle, QStringLiteral("membership-support-update-message")));
    lines->addWidget(new MembershipFact(QStringLiteral("更新于"), membershipDate(update.createdAt), column));
    auto *card = new MembershipCard(column, false);
    card->setObjectName(QStringLiteral("membership-support-update"));
    // The cards of a request share one object name, so this property is what tells them apart.
    card->setProperty("updateId", update.updateId);
    return card;
}

} // namespace

MembershipSupportDetailPage::MembershipSupportDetailPage(
    ControllerSource source, ProviderSubscription keepAlive, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_keepAlive(std::move(keepAlive))
    , m_router(std::move(router))
    , m_holder(this, std::move(source))
{
    setObjectName(QStringLiteral("membership-support-detail-page"));
    m_sections = new MembershipSupportSections;
    // The refresh asks controller() each time it runs, so it does not hold on to the controller
    // present at construction.
    m_scaffold = membershipSupportScaffold(QStringLiteral("支持处理详情"), { m_sections }, m_router,
        [this]() -> QCoro::Task<void> { return controller()->refresh(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Comes last because render() fills m_sections, which must exist before the first draw.
    m_holder.follow([this] { render(); });
}

MembershipSupportDetailPage::~MembershipSupportDetailPage() = default;

// Only two kinds are matched. Any other value, an empty or unknown one included, gets the last
// heading.
QString MembershipSupportDetailPage::updateHeading(const QString &kind)
{
    if (kind == u"staff_reply")
        return QStringLiteral("支持回复");
    if (kind == u"user_supplement")
        return QStringLiteral("我的补充");
    return QStringLiteral("我的问题");
}

void MembershipSupportDetailPage::render()
{
    const MembershipSupportDetailView &state = controller()->state();
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    const std::function<void()> refresh = m_holder.refresher();
    QList<QWidget *> views;
    // A finished read without an error adds no feedback widget. Loading and an error are passed on
    // together, so both can be shown at once.
    if (state.loading || state.errorMessage)
        views.append(new MembershipReadFeedback(state.loading, state.errorMessage, refresh));
    if (state.request) {
        const SupportRequest &request = *state.request;
        views.append(new MembershipSupportRequestSummary(MembershipSupportSummaryContent::of(request)));
        // While unconfirmed, the replies below still appear, but under this notice and with the
        // append button disabled.
        if (!state.confirmed) {
            views.append(new MembershipNotice(QStringLiteral("最新状态尚待同步"),
                QStringLiteral("暂时保留最后已知回复；核对完成前不能补充提交。")));
        }
        for (const SupportUpdate &update : request.updates)
            views.append(supportUpdateCard(update));
        if (request.updates.isEmpty()) {
            views.append(new MembershipNotice(QStringLiteral("尚无处理回复"),
                QStringLiteral("问题已接收，可以稍后查询同一请求。没有预计回复时间。")));
        }
        views.append(supportDetailText(
            QStringLiteral("支持答复与交易结果分别核对。已答复或已结束不代表会员已开通、退款已到账。"), style.rowSubtitle));
        // canAppend decides whether the button exists, confirmed whether it can be pressed. With
        // canAppend true and confirmed false the user sees it disabled, and it becomes usable once
        // a read confirms the state.
        if (request.canAppend) {
            // Built now and captured by value, since the state that request refers to may have
            // changed when the button is pressed.
            const QString location = AppRoutes::membershipSupportAppendPath(request.requestId);
            views.append(membershipSupportButton(QStringLiteral("补充说明 · ") + request.requestId, state.confirmed,
                QStringLiteral("membership-support-append"), [this, location] { open(location); }));
        }
        if (request.orderId) {
            const QString location = AppRoutes::membershipOrderPath(*request.orderId);
            MembershipNavigationRowOptions row;
            row.title = QStringLiteral("查看原订单");
            row.settingsStyle = true;
            row.onTap = [this, location] { open(location); };
            views.append(new MembershipNavigationRow(std::move(row)));
        }
    }
    // Outside the request block, so a first read that failed still leaves a way to try again. It
    // is disabled during loading, which keeps presses here from starting a second read.
    views.append(membershipSupportButton(
        QStringLiteral("刷新原请求"), !state.loading, QStringLiteral("membership-support-detail-refresh"), refresh));
    // The list is complete before the swap, so the sections change in one call and not widget by
    // widget.
    m_sections->replace(views);
}

void MembershipSupportDetailPage::open(const QString &location)
{
    membershipSupportOpen(m_router, this, location);
}
