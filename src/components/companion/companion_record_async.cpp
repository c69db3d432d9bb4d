/*
 * Shows one record as a spinner, the caller's content or a failure panel, switching between them
 * in a single AsyncBody. The constructor builds the loading and error views once; a later failure
 * refills the same labels before the body turns to them. A failure is first sorted into denied or
 * ordinary, which picks its icon and texts. The retry button only emits a signal, so the owner has
 * to start the reload and report its progress through the show methods.
 */
#include "components/companion/companion_record_async.h"

#include "api/client/api_exception.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "api/client/failure_text.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kRecordIconSize = 40;

// Rethrows the stored exception to learn its type, since an exception_ptr cannot be inspected
// directly.
bool companionRecordDenied(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null pointer is undefined, so a null error skips it and counts as not
        // denied.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        // A missing status or code becomes 0, which matches none of the values tested. Either one
        // is enough: status 200 with code 40301 is still denied.
        const int status = failure.statusCode().value_or(0);
        const qint64 code = failure.code().value_or(0);
        return status == 403 || status == 404 || code == 40301 || code == 40401;
    } catch (...) {
    }
    // Reached for a null error and for exceptions of other types, which are then told as ordinary
    // failures.
    return false;
}

} // namespace

CompanionRecordFailure CompanionRecordFailure::of(const std::exception_ptr &error)
{
    CompanionRecordFailure failure;
    if (companionRecordDenied(error)) {
        failure.denied = true;
        failure.icon = NuvoIconShape::Lock;
        failure.title = QStringLiteral("记录不存在或无权查看");
        failure.hint = QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。");
        return failure;
    }
    // The icon keeps its default and the hint stays empty, which showFailure takes as the sign to
    // hide the hint label.
    failure.title = failureText(error, FailureTextDomain::companion);
    return failure;
}

CompanionRecordAsync::CompanionRecordAsync(QWidget *parent)
    : QWidget(parent)
{
    const CompanionStyle &style = CompanionStyle::standard();
    setObjectName(QStringLiteral("companion-record-async"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new AsyncBody(AsyncBody::Options {});
    layout->addWidget(m_body);

    auto *loadingView = new QWidget;
    loadingView->setObjectName(QStringLiteral("companion-record-loading"));
    auto *loading = new QVBoxLayout(loadingView);
    loading->addWidget(new NuvoSpinner(24, 2.5, style.accent), 0, Qt::AlignCenter);
    m_body->setLoadingView(loadingView);

    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion-record-failure"));
    m_icon = new NuvoLabel;
    m_icon->setObjectName(QStringLiteral("companion-record-failure-icon"));
    m_icon->setAlignment(Qt::AlignCenter);
    panel->addView(m_icon);
    m_title = new NuvoLabel;
    m_title->setObjectName(QStringLiteral("companion-record-failure-title"));
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(style.sectionTitle.font);
    m_title->setStyleSheet(style.sectionTitle.styleSheet());
    panel->addView(m_title);
    m_hint = new NuvoLabel;
    m_hint->setObjectName(QStringLiteral("companion-record-failure-hint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setFont(style.failureText.font);
    m_hint->setStyleSheet(style.failureText.styleSheet());
    panel->addView(m_hint);
    auto *retry = new QPushButton(QStringLiteral("重新加载"));
    retry->setObjectName(QStringLiteral("companion-record-retry"));
    retry->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.accent, 18));
    retry->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
    // Forwards one signal to another; nothing is reloaded here and the panel stays until a show
    // method is called.
    connect(retry, &QPushButton::clicked, this, &CompanionRecordAsync::retryRequested);
    // Goes into the column directly to pass an alignment, which keeps the button at its own width
    // instead of stretching it.
    panel->column()->addWidget(retry, 0, Qt::AlignHCenter);

    // Centred, and scrollable where the window is too short for the panel.
    auto *centre = new QWidget;
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(16, 16, 16, 16);
    // Equal stretches above and below the panel share the spare height and so centre it.
    centreColumn->addStretch(1);
    centreColumn->addWidget(panel);
    centreColumn->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("companion-record-failure-scroll"));
    // Makes the inner widget fill the viewport; without this the stretches would have no spare
    // height to divide.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(centre);
    m_body->setErrorView(scroll);
}

void CompanionRecordAsync::showLoading()
{
    m_shown = Shown::loading;
    m_body->showLoading();
}

// The result is kept in m_failure so that failure() can report it; it is not cleared when loading
// or content follows, so read it together with shown().
void CompanionRecordAsync::showFailure(const std::exception_ptr &error)
{
    m_shown = Shown::failure;
    m_failure = CompanionRecordFailure::of(error);
    const CompanionStyle &style = CompanionStyle::standard();
    // Asks for the pixmap at the screen's pixel ratio so that the icon stays sharp on dense
    // displays.
    m_icon->setPixmap(NuvoIcons::icon(m_failure.icon, style.cardLine.color, kRecordIconSize)
                          .pixmap(QSize(kRecordIconSize, kRecordIconSize), devicePixelRatioF()));
    m_title->setText(m_failure.title);
    m_hint->setText(m_failure.hint);
    // Set on each failure because the label is reused: an ordinary failure after a denied one must
    // hide it, and the reverse must bring it back.
    m_hint->setVisible(!m_failure.hint.isEmpty());
    m_body->showError(m_failure.title);
}

void CompanionRecordAsync::showContent(QWidget *content)
{
    m_shown = Shown::content;
    m_body->showContent(content);
}

// The body is the one holder of the content; no second pointer is kept here that could go stale.
QWidget *CompanionRecordAsync::content() const
{
    return m_body->content();
}
