/*
 * Lays out an icon, a line edit and a clear button in one rounded frame and turns the edit's
 * signals into edited() and submitted(). edited() reports changes made by the user, typing or
 * clearing, while text put in with setText() raises no signal of this class. The clear button's
 * visibility follows each change of the text, whatever its source.
 */
#include "components/search/search_field.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/search/search_style.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

SearchField::SearchField(const QString &hint, QWidget *parent)
    : QFrame(parent)
{
    const SearchStyle &s = SearchStyle::standard();
    setObjectName(QStringLiteral("search-field"));
    setFixedHeight(s.fieldHeight);
    // The selector names this frame because the icon label is a QFrame too and would otherwise
    // take the background. Half the height as radius makes the ends semicircles.
    setStyleSheet(QStringLiteral("QFrame#search-field { background: %1; border-radius: %2px; }")
                      .arg(nuvoCssColor(s.fieldBackground))
                      .arg(s.fieldHeight / 2));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 4, 0);
    layout->setSpacing(6);
    auto *icon = new NuvoLabel(this);
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Search, s.muted, s.fieldIconSize).pixmap(s.fieldIconSize, s.fieldIconSize));
    layout->addWidget(icon);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("search-field-input"));
    m_edit->setPlaceholderText(hint);
    m_edit->setFrame(false);
    m_edit->setFont(s.field.font);
    // The field is the rounded box: the line edit inside draws neither the theme's underline nor its padding.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit#search-field-input, QLineEdit#search-field-input:focus { background: "
                                         "transparent; color: %1; border: none; padding: 0; margin: 0; }")
                              .arg(nuvoCssColor(s.ink)));
    layout->addWidget(m_edit, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("search-field-clear"));
    m_clear->setToolTip(QStringLiteral("清空搜索"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(NuvoIcons::icon(NuvoIconShape::CancelCircle, s.muted, s.fieldIconSize));
    // The field starts empty, and no textChanged() has come yet to hide the button.
    m_clear->setVisible(false);
    layout->addWidget(m_clear);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_clear->setVisible(!text.isEmpty()); });
    connect(m_edit, &QLineEdit::textEdited, this, &SearchField::edited);
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { Q_EMIT submitted(m_edit->text()); });
    // clear() counts as a change by program: it emits textChanged(), which hides the button, but
    // not textEdited(), so edited() is emitted by hand. Focus goes back to the edit so that typing
    // can continue.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_edit->clear();
        m_edit->setFocus();
        Q_EMIT edited(QString());
    });
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString &text)
{
    m_edit->setText(text);
    m_edit->setCursorPosition(int(text.size()));
}
