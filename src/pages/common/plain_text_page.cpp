/*
 * Shows one centred, wrapping text in a screen frame, and can be turned into a tab's own screen.
 */
#include "pages/common/plain_text_page.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"

#include <QLabel>
#include <QToolButton>

PlainTextPage::PlainTextPage(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    // Its back button pops the page: nobody here tells it otherwise.
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, {});
    m_appBar = frame->appBar();
    m_label = new NuvoLabel(text);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    frame->setBody(m_label);
}

// Changes the app bar only: the text stays as constructed, and nothing here brings the back button
// back.
void PlainTextPage::showAsTabRoot(const QString &tabName)
{
    m_appBar->leadingButton()->hide();
    m_appBar->setTitle(tabName);
}

QString PlainTextPage::text() const
{
    return m_label->text();
}
