/*
 * Renders a poster for a share link and either saves it as a picture or hands it to WeChat. One
 * action runs at a time: busy is set at its start and released at its end, and the status text
 * follows its steps. A WeChat request may outlast the time allowed for it, so a separate watcher
 * waits for the same answer, and until that comes wechatPending keeps busy set. A time-out is
 * therefore reported as an answer still due, not as a failure.
 */
#include "viewmodels/share/share_poster_view_model.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "async/with_timeout.h"
#include "platform/share/share_system_error.h"
#include "services/im/qr_image_saver.h"
#include "services/share/share_service.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

namespace {

constexpr QStringView kPosterSavedText = u"已保存图片文件";
constexpr QStringView kPosterWechatSubmittedText = u"微信分享请求已提交，请在微信中确认";

// The user-facing text of a failure, or none for a failure of our own making.
std::optional<QString> posterFailureMessage(std::exception_ptr error)
{
    // Rethrown to find its type. The picture texts are tried before the share ones; callers supply
    // their own text when there is none.
    try {
        std::rethrow_exception(error);
    } catch (const ClientError &failure) {
        if (const std::optional<QString> text = qrImageFailureText(failure))
            return text;
        return shareSystemFailureText(failure);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// The base is built before the members, so it can use dependencies.identity before the move;
// m_identity has to go through m_deps, as dependencies is moved from by then.
SharePosterViewModel::SharePosterViewModel(ShareLink link, Dependencies dependencies, QObject *parent)
    : ScreenStateHolder(SharePosterViewState {}, dependencies.identity, std::chrono::milliseconds(0), {}, parent)
    , m_link(std::move(link))
    , m_deps(std::move(dependencies))
    , m_identity(m_deps.identity())
{
}

bool SharePosterViewModel::isCurrent() const
{
    return m_deps.identity() == m_identity;
}

QString SharePosterViewModel::fileNameBase(const ShareTarget &target, qint64 nowMs)
{
    // A "post" with id 12 at 1000 ms gives a name ending in "post_12_1000"; no extension is added.
    return QStringLiteral("marovane_%1_%2_%3").arg(target.type).arg(target.id).arg(nowMs);
}

void SharePosterViewModel::update(const std::function<void(SharePosterViewState &)> &change)
{
    SharePosterViewState next = state();
    change(next);
    setState(std::move(next));
}

void SharePosterViewModel::showActionError(const QString &message)
{
    update([&message](SharePosterViewState &s) { s.status = message; });
    Q_EMIT toastRequested(message, ToastKind::error);
}

void SharePosterViewModel::showFailure(const ScreenActionFailure &failure, bool saving)
{
    bool timedOut = false;
    try {
        std::rethrow_exception(failure.error);
    } catch (const TimeoutError &) {
        timedOut = true;
    } catch (...) {
    }
    // WeChat may still complete the share, so the text asks the user to look there before trying
    // again, and the toast is plain.
    if (timedOut) {
        update([](SharePosterViewState &s) { s.status = QStringLiteral("微信响应待确认，请先切到微信查看，避免重复分享"); });
        Q_EMIT toastRequested(QStringLiteral("微信响应较慢，请先切到微信查看"), ToastKind::plain);
        return;
    }
    showActionError(posterFailureMessage(failure.error).value_or(saving ? QStringLiteral("保存失败，请稍后重试") : QStringLiteral("微信分享失败，可先保存海报后手动分享")));
}

QCoro::Task<void> SharePosterViewModel::act(std::optional<SharePlatform> platform, WechatShareTarget target)
{
    // The page's identity is the one it was opened in; an action of a later session does nothing.
    if (state().busy || !isCurrent())
        co_return;
    // Checked before the action starts, so no poster is rendered and busy stays unset.
    if (platform == SharePlatform::wechat && !m_deps.capabilities().wechat) {
        Q_EMIT toastRequested(QStringLiteral("微信暂不可用，请确认已安装后重试"), ToastKind::plain);
        co_return;
    }
    const bool saving = !platform.has_value();
    auto running = runAction(
        [this, platform, target](ScreenAction &action) { return actBody(action, platform, target); },
        [this, saving](const ScreenActionFailure &failure) { showFailure(failure, saving); });
    (void)co_await std::move(running);
}

QCoro::Task<void> SharePosterViewModel::actBody(
    ScreenAction &action, std::optional<SharePlatform> platform, WechatShareTarget target)
{
    const bool saving = !platform.has_value();
    update([](SharePosterViewState &s) {
        s.busy = true;
        s.status = QStringLiteral("正在生成海报…");
    });
    QPointer<SharePosterViewModel> self(this);
    // After a time-out the buttons stay disabled until the late answer arrives.
    const auto release = [self] {
        // wechatPending decides: it is false after a save or a failed render, which frees the
        // buttons at once.
        if (self)
            self->update([](SharePosterViewState &s) { s.busy = s.wechatPending; });
    };
    try {
        // Kept in a local, so the function object lives as long as this coroutine even if the
        // holder goes.
        const auto render = m_deps.render;
        auto rendering = render();
        const QByteArray png = co_await action.wait(std::move(rendering));
        const QString fileName = fileNameBase(m_link.target, m_deps.nowMs());
        if (saving) {
            update([](SharePosterViewState &s) { s.status = QStringLiteral("正在保存海报…"); });
            // Recorded before the dialog: the user may still cancel.
            m_deps.service->recordIntent(m_link, ShareService::kPosterSaveEvent, ShareService::kPosterMode);
            auto savingTask = saveQrImage(png, fileName, m_deps.chooseLocation);
            const QrImageSaveResult result = co_await action.wait(std::move(savingTask));
            // A cancelled dialog is an ordinary result, not an exception: it changes the status
            // and shows no toast.
            const bool saved = result == QrImageSaveResult::saved;
            update([saved](SharePosterViewState &s) { s.status = saved ? kPosterSavedText.toString() : QStringLiteral("已取消保存"); });
            if (saved)
                Q_EMIT toastRequested(kPosterSavedText.toString(), ToastKind::success);
        } else {
            auto sharing = shareToWechat(png, fileName, target);
            co_await action.wait(std::move(sharing));
            update([](SharePosterViewState &s) { s.status = kPosterWechatSubmittedText.toString(); });
            Q_EMIT toastRequested(kPosterWechatSubmittedText.toString(), ToastKind::success);
        }
    } catch (...) {
        // Also when the session moved on: the buttons are released; the failure is shown by showFailure().
        release();
        throw;
    }
    release();
}

QCoro::Task<void> SharePosterViewModel::shareToWechat(QByteArray png, QString fileName, WechatShareTarget target)
{
    update([](SharePosterViewState &s) {
        s.status = QStringLiteral("正在调起微信…");
        // Set before the request starts, so that release() finds it if the wait runs out.
        s.wechatPending = true;
    });
    QPointer<SharePosterViewModel> self(this);
    auto request = m_deps.service->sharePoster(m_link, std::move(png), std::move(fileName), SharePlatform::wechat, target);
    Completer<void> answered;
    // One request, two waiters: the completer passes its answer to both the watcher and the timed
    // wait below.
    answered.completeFrom(std::move(request));
    // Runs whenever the request ends, also after the wait below gave up.
    const auto settle = [self](std::optional<QString> status) {
        // The request can outlive the holder or its session; its answer is then dropped.
        if (!self || !self->isCurrent())
            return;
        self->update([&status](SharePosterViewState &s) {
            // Both flags are cleared because release() may have run already: after a time-out it
            // left busy true, and nothing else would set it back.
            s.wechatPending = false;
            s.busy = false;
            s.status = status;
        });
    };
    // The lambda captures nothing: the completer and settle are copied into the coroutine's frame,
    // so the watcher can go on after this method has ended.
    const auto watch = [](Completer<void> answered, auto settle) -> QCoro::Task<void> {
        try {
            auto waiting = answered.future();
            co_await std::move(waiting);
            settle(kPosterWechatSubmittedText.toString());
        } catch (...) {
            settle(posterFailureMessage(std::current_exception()).value_or(QStringLiteral("微信分享未完成，可先保存海报后手动分享")));
        }
    };
    auto watching = watch(answered, settle);
    fireAndForget(std::move(watching), [](std::exception_ptr) {});
    // The limit ends this wait, not the request, whose answer the watcher still receives.
    auto waiting = withTimeout(answered.future(), m_deps.wechatLimit, QStringLiteral("wechat poster share"));
    co_await std::move(waiting);
}
