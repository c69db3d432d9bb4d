#include "pages/common/plain_text_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlainTextPage::PlainTextPage(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(text, this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

QString PlainTextPage::text() const
{
    return m_label->text();
}
