/*
 * Shows a text, optionally with a button below it, in a column inside a scroll area. Equal
 * stretches above and below centre the column while it fits; a longer text scrolls vertically.
 */
#include "components/legal/legal_notice_view.h"

#include "components/legal/legal_page_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Delegates with an empty function, which leaves the notice without a button.
LegalNoticeView::LegalNoticeView(const QString &text, QWidget *parent)
    : LegalNoticeView(text, QString(), {}, parent)
{
}

LegalNoticeView::LegalNoticeView(
    const QString &text, const QString &actionLabel, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    setObjectName(QStringLiteral("legal-notice"));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the size of the viewport; without this the stretches would have no
    // spare room to share and the text would not be centred.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(style.noticeSideInset, style.noticeSideInset, style.noticeSideInset, style.noticeSideInset);
    column->setSpacing(style.noticeButtonGap);
    column->addStretch(1);

    m_label = new QLabel(content);
    m_label->setObjectName(QStringLiteral("legal-notice-text"));
    // Set before the text so that characters resembling markup are displayed literally.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(text);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(style.notice.font);
    m_label->setStyleSheet(style.notice.styleSheet());
    m_label->setAccessibleName(text);
    column->addWidget(m_label);

    // An empty function means no button: actionLabel is then ignored and m_action stays null.
    if (action) {
        m_action = new QPushButton(actionLabel, content);
        m_action->setObjectName(QStringLiteral("legal-notice-action"));
        NuvoTheme::setButtonKind(m_action, NuvoButtonKind::Text);
        m_action->setCursor(Qt::PointingHandCursor);
        // The function is moved into the handler and lives as long as the connection; the
        // parameter must not be used after this.
        connect(m_action, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

QString LegalNoticeView::text() const
{
    return m_label->text();
}
