#include "pages/common/plain_text_page.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_secondary_app_bar.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PlainTextPage::PlainTextPage(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_appBar(new NuvoSecondaryAppBar(QString(), this))
    , m_label(new NuvoLabel(text, this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Its back button pops the page: nobody here tells it otherwise.
    layout->addWidget(m_appBar);
    layout->addWidget(m_label, 1);
}

void PlainTextPage::showAsTabRoot(const QString &tabName)
{
    m_appBar->leadingButton()->hide();
    m_appBar->setTitle(tabName);
}

QString PlainTextPage::text() const
{
    return m_label->text();
}
