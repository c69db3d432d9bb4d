#pragma once

#include "components/legal/legal_web_view.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AsyncBody;
class AsyncBodyNotice;
class MineDetailScaffold;
class QProgressBar;
class QPushButton;

// The account termination agreement: the live page of the service's website (not verified and not within
// any consent), with a thin progress bar while it loads and "重新加载" when it could not be loaded.
class AccountTerminationAgreementPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kTitle = "账号注销协议";
    static constexpr const char *kLoadFailedText = "无法打开注销协议，请检查网络后重试";
    static constexpr const char *kReloadLabel = "重新加载";

    struct State {
        double progress = 0; // 0 to 1
        bool loading = true;
        std::optional<QString> errorText;
    };

    // The web origin of this build followed by "/legal/termination.html".
    [[nodiscard]] static QUrl agreementAddress();

    explicit AccountTerminationAgreementPage(QUrl address = agreementAddress(), QWidget *parent = nullptr);

    [[nodiscard]] const State &state() const { return m_state; }
    [[nodiscard]] MineDetailScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] LegalWebView *webView() const { return m_webView; }
    [[nodiscard]] QProgressBar *progressBar() const { return m_progress; }
    // The error text and "重新加载".
    [[nodiscard]] AsyncBodyNotice *errorView() const;
    [[nodiscard]] QPushButton *reloadButton() const;

    // "重新加载": a new web view loads the address again.
    void reload();

    // The web view's events; each is ignored once the page is gone.
    void onLoadStarted();
    void onProgress(int percent);
    void onLoadStopped();
    void onError(bool mainFrame);

private:
    void render();

    QUrl m_address;
    State m_state;
    MineDetailScaffold *m_scaffold = nullptr;
    AsyncBody *m_body = nullptr;
    QWidget *m_webHost = nullptr;
    QPointer<LegalWebView> m_webView;
    QProgressBar *m_progress = nullptr;
};

// Pushes the agreement above everything (the way a route on the root navigator opens) and completes, without
// a value, when the page is closed.
QCoro::Task<void> showAccountTerminationAgreement(QWidget *context);
