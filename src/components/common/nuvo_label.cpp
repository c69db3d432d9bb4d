#include "components/common/nuvo_label.h"

#include <QTextDocument>

NuvoLabel::NuvoLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    setTextFormat(Qt::PlainText);
}

NuvoLabel::NuvoLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : NuvoLabel(parent, flags)
{
    setText(text);
}

void nuvoUseOwnMarkup(QLabel *label)
{
    label->setTextFormat(Qt::RichText);
}

QString nuvoPlainToolTip(const QString &text)
{
    // Escaped text no longer looks like markup and would show its entities, so the escaped form is handed over as
    // rich text that keeps every space and line break, and only where Qt would have rendered the original.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}
