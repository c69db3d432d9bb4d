/*
 * Builds the labels, facts, notices and status cards that membership data is shown with. The views
 * take their data in the constructor and have no setters, so changed data needs a new view. Their
 * labels come from membershipText and their dates from membershipDate; the notice, the feedback
 * and the summary stack these in a column and hand it to a MembershipCard. The summary takes its
 * wording from the static headline and expiry, which judge by the status record and its server
 * time rather than the device clock.
 */
#include "components/membership/membership_shared_views.h"

#include "api/membership/membership_status.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/membership/membership_card.h"
#include "components/membership/membership_view_style.h"
#include "platform/clipboard/app_clipboard.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// PlainText keeps server messages and ids from being read as rich text: a value such as "<b>1</b>"
// appears with its tags. The colour goes through a style sheet in #AARRGGBB form, so a translucent
// style colour keeps its alpha.
QLabel *membershipText(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {

// The two app channels are matched by name, and any other channel gets an Apple wording. The trial
// flag is looked at only on that last path, so it has no effect on the two named channels.
QString membershipSourceLabel(const MembershipSource &source)
{
    if (source.channel == u"alipay_app")
        return QStringLiteral("支付宝 · 手动续购");
    if (source.channel == u"wechat_app")
        return QStringLiteral("微信支付 · 手动续购");
    return source.trial ? QStringLiteral("Apple 免费试用") : QStringLiteral("Apple 订阅");
}

} // namespace

QString membershipDate(const std::optional<Instant> &time)
{
    // A missing time gets its own text, so callers can pass an optional straight through without
    // testing it first.
    if (!time)
        return QStringLiteral("待同步");
    const QDateTime local = time->toLocalDateTime();
    // Month and day are padded to two digits in base 10, so 5 becomes "05", while the year is
    // written as it is. HH gives the 24-hour clock.
    return QStringLiteral("%1.%2.%3 %4")
        .arg(local.date().year())
        .arg(local.date().month(), 2, 10, QLatin1Char('0'))
        .arg(local.date().day(), 2, 10, QLatin1Char('0'))
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

void copyMembershipOrder(QWidget *context, const QString &orderId)
{
    // The guard turns null if the widget is destroyed while the clipboard call runs, so the toast
    // below is never shown on a dangling pointer.
    const QPointer<QWidget> guard(context);
    bool copied = false;
    try {
        // Both ways of failing, a false result and an exception, end in the same failure toast,
        // and nothing is thrown on to the caller.
        copied = AppClipboard::setText(orderId);
    } catch (...) {
        copied = false;
    }
    if (guard)
        NuvoToast::show(guard, copied ? QStringLiteral("订单编号已复制") : QStringLiteral("无法复制订单编号"));
}

// Keeps no copy of its strings: label() and value() read them back from the two labels, so these
// must exist for as long as the fact does.
MembershipFact::MembershipFact(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.subtitleGap);
    m_label = membershipText(label, style.rowSubtitle, this);
    m_value = membershipText(value, style.rowTitle, this);
    layout->addWidget(m_label);
    layout->addWidget(m_value);
}

QString MembershipFact::label() const
{
    return m_label->text();
}

QString MembershipFact::value() const
{
    return m_value->text();
}

// Works on a copy of the row title style, because standard() returns one shared object that the
// other views read. The body label is created only when a body is given, so a notice with a title
// alone has no blank second line.
MembershipNotice::MembershipNotice(const QString &title, const std::optional<QString> &body, QWidget *parent)
    : QWidget(parent)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *column = new QWidget;
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(style.subtitleGap);
    NuvoTextStyle titleStyle = style.rowTitle;
    titleStyle.color = style.accent;
    titleStyle.font.setWeight(QFont::DemiBold);
    QLabel *heading = membershipText(title, titleStyle, column);
    lines->addWidget(heading);
    if (body)
        lines->addWidget(membershipText(*body, style.rowSubtitle, column));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MembershipCard(column, true));
    // The name is set before the alert is sent, so a screen reader that answers the alert by
    // querying this widget finds the title and body, separated by a line break.
    setAccessibleName(body ? title + u'\n' + *body : title);
    QAccessibleEvent announced(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&announced);
}

// Loading wins over a message: with both given, only the progress line and its text are shown, and
// no retry button is made.
MembershipReadFeedback::MembershipReadFeedback(
    bool loading, const std::optional<QString> &message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Returns with the layout empty and the members at their defaults, so isEmpty() stays true,
    // shownText() is empty and retryButton() is null.
    if (!loading && !message)
        return;
    m_empty = false;
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *column = new QWidget;
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(style.subtitleGap * 2);
    if (loading) {
        auto *progress = new QProgressBar(column);
        // A range of 0 to 0 puts the bar in Qt's busy state, which shows activity without a
        // percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(style.subtitleGap);
        lines->addWidget(progress);
        m_shownText = QStringLiteral("正在核对最新状态…");
        lines->addWidget(membershipText(m_shownText, style.rowSubtitle, column));
    } else {
        m_shownText = *message;
        lines->addWidget(membershipText(m_shownText, style.rowSubtitle, column));
        // Without a callback there is no button, so retryButton() can be null even while a message
        // is shown. The lambda holds its own copy of the callback.
        if (onRetry) {
            m_retry = new QPushButton(QStringLiteral("重新获取"), column);
            m_retry->setCursor(Qt::PointingHandCursor);
            connect(m_retry, &QPushButton::clicked, this, [onRetry] { onRetry(); });
            lines->addWidget(m_retry, 0, Qt::AlignLeft);
        }
    }
    layout->addWidget(new MembershipCard(column, false));
}

// A membership that is active or has a later interval has not run out, so it gives none whatever
// its old sources say. Otherwise the latest qualifying end wins: with server time 10 March and
// expired sources ending 1 February, 5 March and 12 March, the result is 5 March, as the last one
// is still ahead.
std::optional<Instant> MembershipStatusSummary::expiry(const MembershipStatus &status)
{
    if (status.activeNow || !status.futureIntervals.isEmpty())
        return std::nullopt;
    std::optional<Instant> latest;
    for (const MembershipSource &source : status.sources) {
        if (source.sourceState == u"expired" && source.end && !(*source.end > status.serverTime)
            && (!latest || *source.end > *latest))
            latest = source.end;
    }
    return latest;
}

// The order of the tests is the priority. An active membership hides a queued interval, and a
// queued interval hides an expiry. Sources that exist but give no expiry, for example ones in
// another state, lead to "当前无有效会员权益"; only an empty source list reads as never opened.
QString MembershipStatusSummary::headline(const std::optional<MembershipStatus> &status, bool loading)
{
    if (!status)
        return loading ? QStringLiteral("正在获取会员状态…") : QStringLiteral("尚未取得会员状态，请刷新重试");
    if (status->activeNow)
        return QStringLiteral("当前会员有效");
    if (!status->futureIntervals.isEmpty())
        return QStringLiteral("下一段会员尚未开始");
    if (expiry(*status))
        return QStringLiteral("会员已到期");
    if (!status->sources.isEmpty())
        return QStringLiteral("当前无有效会员权益");
    return QStringLiteral("尚未开通会员");
}

MembershipStatusSummary::MembershipStatusSummary(
    const std::optional<MembershipStatus> &status, bool verified, bool loading, QWidget *parent)
    : QWidget(parent)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *column = new QWidget;
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(style.subtitleGap * 2);
    // Both helpers add the widget and record its text in the same step, which keeps lines() in the
    // order shown. A line added to the layout directly would be missing from lines().
    const auto addLine = [&](const QString &text, const NuvoTextStyle &textStyle) {
        lines->addWidget(membershipText(text, textStyle, column));
        m_lines.append(text);
    };
    const auto addFact = [&](const QString &label, const QString &value) {
        lines->addWidget(new MembershipFact(label, value, column));
        m_lines.append(label + u' ' + value);
    };
    NuvoTextStyle headlineStyle = style.rowTitle;
    // Relies on the style's fonts being sized in pixels. QFont::pixelSize() is -1 for a font sized
    // in points, which would make the headline 1 pixel high.
    headlineStyle.font.setPixelSize(headlineStyle.font.pixelSize() + 2);
    headlineStyle.font.setWeight(QFont::DemiBold);
    addLine(headline(status, loading), headlineStyle);
    if (status) {
        // Looks at sources in every state, so an expired Apple source is enough to show the
        // sandbox line below.
        const bool apple = std::any_of(status->sources.begin(), status->sources.end(),
            [](const MembershipSource &source) { return source.channel == u"apple_iap"; });
        if (status->displayEnvironment == u"sandbox" && apple)
            addLine(QStringLiteral("测试环境 · Apple 沙盒会员"), style.rowSubtitle);
        if (status->currentContiguousInterval)
            addFact(QStringLiteral("当前有效至"), membershipDate(status->currentContiguousInterval->end));
        // Empty while the membership is active, so an expiry date is never listed for an active
        // membership.
        if (const std::optional<Instant> expired = expiry(*status))
            addFact(QStringLiteral("到期时间"), membershipDate(expired));
        if (!status->futureIntervals.isEmpty())
            addLine(QStringLiteral("已保留后续购买时段，暂停新增购买；可查看会员时段了解空档。"), style.rowSubtitle);
        for (const MembershipSource &source : status->sources) {
            if (source.sourceState != u"current")
                continue;
            addFact(QStringLiteral("来源"), membershipSourceLabel(source));
            // autoRenew has three states: the condition tests whether it is known, and the
            // dereference below reads its value. When unknown, nothing is said about renewal.
            if (source.channel == u"apple_iap" && source.autoRenew) {
                addLine(*source.autoRenew ? QStringLiteral("自动续订已开启")
                                          : QStringLiteral("自动续订已关闭，当前权益按有效时段继续使用"),
                    style.rowSubtitle);
            }
        }
        // Stays inside the status branch because the wording speaks of the result above; without a
        // status the headline alone tells of loading or failure.
        if (!verified) {
            addLine(loading ? QStringLiteral("正在核对最新状态，以上为最后已知结果，暂不进行新的购买。")
                            : QStringLiteral("最新状态同步失败，以上为最后已知结果，暂不进行新的购买。"),
                style.rowSubtitle);
        }
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MembershipCard(column, true));
}
