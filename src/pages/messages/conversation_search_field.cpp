/*
 * Builds a styled one-line search input with its own clear action and reports what the user does
 * to it. Typing comes in through textEdited and is passed on, while textChanged, which also fires
 * for changes made by code, only updates the clear action. A setText() call therefore starts no
 * search.
 */
#include "pages/messages/conversation_search_field.h"

#include "components/common/nuvo_icons.h"
#include "pages/messages/messages_page_style.h"
#include "utils/text.h"
#include "viewmodels/messages/messages_page_texts.h"

#include <QAction>

ConversationSearchField::ConversationSearchField(
    const QString &hint, const QString &fieldKey, const QString &clearKey, QWidget *parent)
    : QLineEdit(parent)
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    setObjectName(fieldKey);
    setPlaceholderText(hint);
    setClearButtonEnabled(false);
    setFixedHeight(s.searchHeight);
    setFont(s.secondLine.font);
    // The first arg() call fills %1 to %3 together, and each later one takes the lowest number
    // left, so their order has to follow %4 to %7.
    setStyleSheet(QStringLiteral("QLineEdit#%1 { background: %2; border: 1px solid %3; border-radius: %4px;"
                                 " padding: 0 6px; color: %5; }"
                                 "QLineEdit#%1:focus { border: %6px solid %7; }")
                      .arg(fieldKey, s.searchFill.name(), s.searchBorder.name())
                      .arg(s.searchRadius)
                      .arg(s.title.color.name())
                      .arg(s.searchFocusBorderWidth)
                      .arg(s.searchFocusBorder.name()));
    addAction(NuvoIcons::icon(NuvoIconShape::Search, s.searchIcon, s.searchIconSize), QLineEdit::LeadingPosition);
    m_clear = addAction(
        NuvoIcons::icon(NuvoIconShape::CancelCircle, s.searchIcon, s.searchIconSize), QLineEdit::TrailingPosition);
    m_clear->setObjectName(clearKey);
    m_clear->setToolTip(MessagesPageTexts::kClearSearch);
    m_clear->setText(MessagesPageTexts::kClearSearch);
    connect(m_clear, &QAction::triggered, this, [this] {
        // clear() does not emit textEdited, so the empty text is reported by hand.
        clear();
        Q_EMIT searchChanged(QString());
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { Q_EMIT searchChanged(text); });
    connect(this, &QLineEdit::textChanged, this, &ConversationSearchField::updateClear);
    // No textChanged has fired yet, so the starting state is set here.
    updateClear();
}

bool ConversationSearchField::isClearShown() const
{
    return m_clear->isVisible();
}

void ConversationSearchField::updateClear()
{
    // Text made up of spaces alone counts as blank and shows no clear action.
    m_clear->setVisible(!Text::isBlank(text()));
}
