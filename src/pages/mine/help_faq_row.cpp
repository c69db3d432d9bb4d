/*
 * Shows a question as a checkable button with its answer in a label underneath. The button's
 * checked state is the only record of whether the row is open: toggling it turns the arrow and
 * shows or hides the answer, and expanded() reads it back. A new row starts closed.
 */
#include "pages/mine/help_faq_row.h"

#include "components/common/nuvo_label.h"
#include "components/mine/support_page_style.h"
#include "constants/theme/nuvo_css.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

HelpFaqRow::HelpFaqRow(const QString &question, const QString &answer, QWidget *parent)
    : QWidget(parent)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    setObjectName(QStringLiteral("help-feedback-faq-row"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("help-feedback-faq-question"));
    m_header->setText(question);
    m_header->setCheckable(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::RightArrow);
    // Mirroring the button moves its icon, here the arrow, to the right of the text.
    m_header->setLayoutDirection(Qt::RightToLeft); // the arrow at the trailing end
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setFont(style.faqQuestion.font);
    m_header->setCursor(Qt::PointingHandCursor);
    const QMargins pad = style.faqRowPadding;
    // CSS padding runs top, right, bottom, left, unlike QMargins, whose constructor starts at the
    // left; the arguments follow the CSS order.
    m_header->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; "
                                           "padding: %2px %3px %4px %5px; text-align: left; }")
                                .arg(nuvoCssColor(style.faqQuestion.color))
                                .arg(pad.top())
                                .arg(pad.right())
                                .arg(pad.bottom())
                                .arg(pad.left()));
    column->addWidget(m_header);

    m_answer = new NuvoLabel(answer, this);
    m_answer->setObjectName(QStringLiteral("help-feedback-faq-answer"));
    m_answer->setWordWrap(true);
    // Plain text keeps markup-like characters in an answer visible as typed instead of letting
    // QLabel detect rich text.
    m_answer->setTextFormat(Qt::PlainText);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_answer->setFont(style.faqAnswer.font);
    m_answer->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.faqAnswer.color)));
    // No top margin, because the header's bottom padding already separates the question from the
    // answer.
    m_answer->setContentsMargins(pad.left(), 0, pad.right(), pad.bottom());
    // Matches the unchecked header; toggled is not emitted for the initial state.
    m_answer->setVisible(false);
    column->addWidget(m_answer);

    // Listening to toggled rather than clicked also covers a change made in code through
    // header()->setChecked().
    connect(m_header, &QToolButton::toggled, this, [this](bool open) {
        m_header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_answer->setVisible(open);
    });
}

QString HelpFaqRow::question() const
{
    return m_header->text();
}

bool HelpFaqRow::expanded() const
{
    return m_header->isChecked();
}
