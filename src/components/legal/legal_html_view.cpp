#include "components/legal/legal_html_view.h"

#include "components/legal/legal_page_style.h"

#include <QTextDocument>

namespace {

// The document loads resources itself when the view gives none (local files, "qrc:" and "data:" addresses):
// this one never loads anything.
class InertDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

LegalHtmlView::LegalHtmlView(const QString &html, QWidget *parent)
    : QTextBrowser(parent)
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    setObjectName(QStringLiteral("legal-html-view"));
    setDocument(new InertDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(style.documentMargin);
    setStyleSheet(style.htmlViewStyleSheet());
    // The text is the whole content: no base URL, no history, so relative references resolve to nothing.
    setHtml(html);
    connect(this, &QTextBrowser::anchorClicked, this, &LegalHtmlView::onAnchor);
}

QVariant LegalHtmlView::loadResource(int, const QUrl &)
{
    return {};
}

void LegalHtmlView::doSetSource(const QUrl &name, QTextDocument::ResourceType)
{
    Q_EMIT navigationRefused(name);
}

void LegalHtmlView::onAnchor(const QUrl &url)
{
    // The only address content loaded from a text may move to is its own anchors.
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment() && !url.hasQuery()) {
        scrollToAnchor(url.fragment(QUrl::FullyDecoded));
        return;
    }
    Q_EMIT navigationRefused(url);
}

LegalHtmlView *legalHtmlView(const QString &html, QWidget *parent)
{
    return new LegalHtmlView(html, parent);
}
