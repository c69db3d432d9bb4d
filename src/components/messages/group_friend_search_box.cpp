/*
 * Turns typing in a search field into two signals. Each text change emits textEdited at once and
 * restarts a timer, whose end emits searchRequested with the trimmed text. The clear button
 * bypasses the timer and emits both signals itself, the search first.
 */
#include "components/messages/group_friend_search_box.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/messages/group_invitee_picker_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

GroupFriendSearchBox::GroupFriendSearchBox(const QString &name, QWidget *parent, const QString &hint)
    : QWidget(parent)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    style.makeCard(this, name);
    setFixedHeight(style.searchHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style.cardPadding, 0, style.cardPadding / 2, 0);
    auto *icon = new NuvoLabel(this);
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Search, theme.colors().muted, 18).pixmap(18, 18));
    row->addWidget(icon);

    // The box itself carries the full name, so the field needs another: "friends_box" gives
    // "friends" and "friends_clear". A name without the suffix is used unchanged for the field as
    // well.
    QString editName = name;
    if (editName.endsWith(QStringLiteral("_box")))
        editName.chop(4);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(editName);
    nuvoInputDecoration(hint, hint).applyTo(m_edit);
    m_edit->setFrame(false);
    // The card is the field's box: the line edit draws neither the theme's underline nor its padding.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit#%1, QLineEdit#%1:focus { background: transparent; border: none;"
                                         " padding: 0; margin: 0; }")
                              .arg(editName));
    row->addWidget(m_edit, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(editName + QStringLiteral("_clear"));
    m_clear->setToolTip(QStringLiteral("清除搜索"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(NuvoIcons::icon(NuvoIconShape::Close, theme.colors().muted, 16));
    m_clear->hide();
    row->addWidget(m_clear);

    m_debounce = new QTimer(this);
    // Single shot, and start() begins the interval again, so a run of quick keystrokes ends in one
    // search.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { Q_EMIT searchRequested(text()); });
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &typed) {
        // Blanks alone do not bring up the clear button, though they still restart the timer and
        // emit textEdited.
        m_clear->setVisible(!typed.trimmed().isEmpty());
        m_debounce->start();
        Q_EMIT textEdited();
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // A search still pending from earlier typing would otherwise fire after this one and ask
        // for the empty text again.
        m_debounce->stop();
        {
            // Blocked so that clear() does not run the textChanged handler, which would start the
            // timer again. What that handler does besides, hiding the button and emitting
            // textEdited, is therefore done by hand below.
            const QSignalBlocker quiet(m_edit);
            m_edit->clear();
        }
        m_clear->hide();
        Q_EMIT searchRequested(QString());
        Q_EMIT textEdited();
    });
}

QString GroupFriendSearchBox::text() const
{
    return m_edit->text().trimmed();
}
