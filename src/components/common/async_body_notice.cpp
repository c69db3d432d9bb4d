/*
 * Lays out a spinner, an icon, a text and an action button in one centred column, either inside a
 * scroll area that fills the page or directly on the widget as a compact line. The spinner is
 * fixed at construction, while setMessage decides what else is visible. The constructor therefore
 * ends with an empty message, which hides the icon, text and button until a caller sets them.
 * Button clicks leave the widget as actionTriggered.
 */
#include "components/common/async_body_notice.h"

#include "components/common/async_body_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

AsyncBodyNotice::AsyncBodyNotice(bool spinner, QWidget *parent)
    : AsyncBodyNotice(spinner, Form::Page, parent)
{
}

AsyncBodyNotice::AsyncBodyNotice(bool spinner, Form form, QWidget *parent)
    : QWidget(parent)
{
    const AsyncBodyStyle &style = AsyncBodyStyle::standard();
    setObjectName(QStringLiteral("async-body-notice"));
    const bool line = form == Form::Line;

    QScrollArea *scroll = nullptr;
    // The widget that carries the column: this one for a line, a separate inner widget for a page.
    QWidget *content = this;
    if (!line) {
        scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The inner widget grows to the viewport, so the stretches can centre a short text and
        // word wrap follows the width; scrolling starts only when the column needs more height.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        // Created without a parent because setWidget below hands it to the scroll area.
        content = new QWidget;
    } else {
        // Maximum makes the size hint the upper height limit, so spare height goes to the content
        // rather than to the line.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
    auto *column = new QVBoxLayout(content);
    if (line)
        column->setContentsMargins(style.sideInset, style.lineInset, style.sideInset, style.lineInset);
    else
        column->setContentsMargins(style.sideInset, style.sideInset, style.sideInset, style.sideInset);
    column->setSpacing(0);
    // Pairs with the equal stretch added after the button, which together centre the column
    // vertically.
    if (!line)
        column->addStretch(1);
    if (spinner) {
        column->addWidget(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.spinner, content), 0,
            Qt::AlignHCenter);
        column->addSpacing(style.spinnerGap);
    }

    m_icon = new NuvoLabel(content);
    m_icon->setObjectName(QStringLiteral("async-body-icon"));
    m_icon->setPixmap(NuvoIcons::icon(NuvoIconShape::CloudOff, style.errorIcon, style.errorIconSize)
                          .pixmap(style.errorIconSize, style.errorIconSize));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    // A widget rather than layout spacing, so that the gap can be hidden along with the icon;
    // m_gap does the same for the button.
    m_iconGap = new QWidget(content);
    m_iconGap->setFixedHeight(style.spinnerGap);
    column->addWidget(m_iconGap);

    m_label = new NuvoLabel(content);
    m_label->setObjectName(QStringLiteral("async-body-text"));
    // Markup characters in a message are shown as they are instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(style.text.font);
    m_label->setStyleSheet(style.text.styleSheet());
    column->addWidget(m_label);

    m_gap = new QWidget(content);
    m_gap->setFixedHeight(style.actionGap);
    column->addWidget(m_gap);
    m_action = new QPushButton(content);
    m_action->setObjectName(QStringLiteral("async-body-action"));
    m_action->setCursor(Qt::PointingHandCursor);
    connect(m_action, &QPushButton::clicked, this, &AsyncBodyNotice::actionTriggered);
    // Centred: the spacers take only what the button, up to its maximum width, leaves.
    auto *actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addStretch(0);
    actionRow->addWidget(m_action, 1);
    actionRow->addStretch(0);
    column->addLayout(actionRow);
    if (!line) {
        column->addStretch(1);
        // The column layout has to be on the inner widget before it is handed over, or the scroll
        // area would not show it.
        scroll->setWidget(content);
        // After setWidget, which turns the filling on: the page's background shows through.
        content->setAutoFillBackground(false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }
    setMessage(QString());
}

// Every call sets the whole state anew, so arguments left out clear the previous action, fill and
// icon.
void AsyncBodyNotice::setMessage(const QString &text, const QString &actionLabel, bool filled, bool icon)
{
    const AsyncBodyStyle &style = AsyncBodyStyle::standard();
    m_icon->setVisible(icon);
    m_iconGap->setVisible(icon);
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    m_label->setAccessibleName(text);
    const bool hasAction = !actionLabel.isEmpty();
    // Set before the width limit at the end, since a text button's limit is its size hint, which
    // depends on the label.
    m_action->setText(actionLabel);
    NuvoTheme::setButtonKind(m_action, filled ? NuvoButtonKind::Filled : NuvoButtonKind::Text);
    m_action->setVisible(hasAction);
    m_gap->setFixedHeight(filled ? style.filledActionGap : style.actionGap);
    m_gap->setVisible(hasAction);
    // A filled button takes the column's width up to a limit, a text button its own; both sit in the middle.
    m_action->setMaximumWidth(filled ? style.filledActionMaxWidth : m_action->sizeHint().width());
}

QString AsyncBodyNotice::text() const
{
    return m_label->text();
}
