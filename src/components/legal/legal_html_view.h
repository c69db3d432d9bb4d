#pragma once

#include <QTextBrowser>
#include <QUrl>

// The view every legal HTML text is drawn in: rich text only (nothing runs scripts), nothing fetched (images,
// style sheets and every other resource are refused, local files and resources included), and no navigation:
// a link activation never changes the content; an in-page anchor only scrolls to its target.
class LegalHtmlView final : public QTextBrowser {
    Q_OBJECT

public:
    explicit LegalHtmlView(const QString &html, QWidget *parent = nullptr);

    // Refuses every resource: a legal text shows only what it carries inline.
    QVariant loadResource(int type, const QUrl &name) override;

Q_SIGNALS:
    // A navigation the view cancelled (anything but an in-page anchor).
    void navigationRefused(const QUrl &url);

protected:
    // The content never changes by navigation; setSource() is refused as well.
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;

private:
    void onAnchor(const QUrl &url);
};

// The view for an HTML text that was isolated already (isolatedLegalHtml).
[[nodiscard]] LegalHtmlView *legalHtmlView(const QString &html, QWidget *parent = nullptr);
