#include "components/post/post_detail_text.h"

#include "components/common/nuvo_label.h"
#include "components/post/post_text_excerpt.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PostDetailText::PostDetailText(const NuvoTextStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    setObjectName(QStringLiteral("post-detail-text"));
    m_column = new QVBoxLayout(this);
    // Wrapped text: the height follows the width, so no minimum height taken at another width.
    m_column->setSizeConstraint(QLayout::SetNoConstraint);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_more = new QPushButton(QStringLiteral("继续阅读"));
    m_more->setObjectName(QStringLiteral("post-detail-read-more"));
    m_more->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(m_more, NuvoButtonKind::Text);
    m_more->hide();
    m_column->addWidget(m_more, 0, Qt::AlignLeft);
    connect(m_more, &QPushButton::clicked, this, &PostDetailText::showMore);
}

void PostDetailText::setText(const QString &text)
{
    if (text == m_text && (m_shown > 0 || text.isEmpty()))
        return;
    m_text = text;
    clearChunks();
    if (!m_text.isEmpty())
        addChunk();
    m_more->setVisible(m_shown < m_text.size());
}

void PostDetailText::showMore()
{
    if (m_shown >= m_text.size())
        return;
    addChunk();
    m_more->setVisible(m_shown < m_text.size());
}

void PostDetailText::addChunk()
{
    const qsizetype end = PostTextExcerpt::chunkEnd(m_text, m_shown, kChunkLimit);
    auto *label = new NuvoLabel;
    label->setObjectName(QStringLiteral("post-detail-text-chunk"));
    // The server's text as it is: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(m_style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(m_style.color.name()));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setText(m_text.mid(m_shown, end - m_shown));
    m_column->insertWidget(m_column->count() - 1, label);
    // A child added to a shown parent stays hidden until the loop runs, and a hidden label has no height for
    // the width the list asks the body for at once.
    label->show();
    m_chunks.append(label);
    m_shown = end;
}

void PostDetailText::clearChunks()
{
    for (QLabel *label : std::as_const(m_chunks))
        delete label;
    m_chunks.clear();
    m_shown = 0;
}
