#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class LegalHtmlView;
class NetworkAccess;
class NetworkReply;

// A web view for a legal page that lives on the service's website: it loads one address and shows the page
// isolated like every legal text (no links, scripts or fetched resources), reporting load start, progress
// (0 to 100), load stop and errors. Only the main document is ever requested, so every error is the main
// frame's.
class LegalWebView final : public QWidget {
    Q_OBJECT

public:
    explicit LegalWebView(QUrl address, QWidget *parent = nullptr);
    ~LegalWebView() override;

    [[nodiscard]] QUrl address() const { return m_address; }
    // The page once loaded; null before.
    [[nodiscard]] LegalHtmlView *htmlView() const { return m_view; }
    [[nodiscard]] bool isLoading() const { return !m_reply.isNull(); }

    // Starts loading the address (again).
    void load();

Q_SIGNALS:
    void loadStarted();
    void progressChanged(int percent);
    void loadStopped();
    void loadFailed(bool mainFrame, const QString &description);

private:
    void onFinished(NetworkReply *reply);

    QUrl m_address;
    NetworkAccess *m_network = nullptr;
    QPointer<NetworkReply> m_reply;
    LegalHtmlView *m_view = nullptr;
};
