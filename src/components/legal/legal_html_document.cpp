/*
 * Passes the HTML through isolatedLegalHtml() before the view is created, so the view receives
 * only the processed text, and fills the widget with it.
 */
#include "components/legal/legal_html_document.h"

#include "components/legal/legal_html_isolation.h"
#include "components/legal/legal_html_view.h"

#include <QVBoxLayout>

LegalHtmlDocument::LegalHtmlDocument(const QString &html, QWidget *parent)
    : QWidget(parent)
    , m_view(legalHtmlView(isolatedLegalHtml(html), this))
{
    setObjectName(QStringLiteral("legal-html-document"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}
