#pragma once

#include "models/share/share_capabilities.h"
#include "models/share/share_link.h"
#include "platform/session/session_identity.h"
#include "platform/share/share_system.h"
#include "services/im/save_location_chooser.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ShareService;

struct SharePosterViewState final {
    bool busy = false; // every action disabled
    bool wechatPending = false; // a WeChat request is still unanswered
    std::optional<QString> status; // shown above the actions

    friend bool operator==(const SharePosterViewState &, const SharePosterViewState &) = default;
};

// The actions of the poster page: render the poster, then save it where the user picks or hand it to WeChat.
// Bound to the session identity it was created in; after a change every action and every late answer
// changes nothing. A WeChat request is not cancelled by its 20-second limit: its late answer still clears
// the flags and sets the status. One action runs at a time.
class SharePosterViewModel final : public ScreenStateHolder<SharePosterViewState> {
    Q_OBJECT

public:
    enum class ToastKind { plain, success, error };
    Q_ENUM(ToastKind)

    struct Dependencies {
        std::shared_ptr<ShareService> service;
        std::function<ShareCapabilities()> capabilities;
        std::function<SessionIdentity()> identity;
        // The poster as PNG bytes; qrImageSaveError(message) when it cannot be drawn.
        std::function<QCoro::Task<QByteArray>()> render;
        SaveLocationChooser chooseLocation;
        std::function<qint64()> nowMs;
        std::chrono::milliseconds wechatLimit { 20000 };
    };

    SharePosterViewModel(ShareLink link, Dependencies dependencies, QObject *parent = nullptr);

    [[nodiscard]] const ShareLink &link() const { return m_link; }
    // The session identity still equals the one the page was opened in.
    [[nodiscard]] bool isCurrent() const;

    // The save button (no platform), "发送给微信好友" (WeChat) and "分享到朋友圈" (WeChat, Moments).
    QCoro::Task<void> act(std::optional<SharePlatform> platform, WechatShareTarget target = WechatShareTarget::friends);

    // "marovane_<type>_<id>_<milliseconds>".
    [[nodiscard]] static QString fileNameBase(const ShareTarget &target, qint64 nowMs);

Q_SIGNALS:
    void toastRequested(const QString &message, SharePosterViewModel::ToastKind kind);

protected:
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] QCoro::Task<void> actBody(
        ScreenAction &action, std::optional<SharePlatform> platform, WechatShareTarget target);
    void showFailure(const ScreenActionFailure &failure, bool saving);
    void update(const std::function<void(SharePosterViewState &)> &change);
    [[nodiscard]] QCoro::Task<void> shareToWechat(QByteArray png, QString fileName, WechatShareTarget target);

    const ShareLink m_link;
    Dependencies m_deps;
    const SessionIdentity m_identity;
};
