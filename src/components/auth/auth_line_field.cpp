/*
 * Assembles a single-line input with optional views on either side, inside a box that is either
 * underlined or left to the input's own border. The options are read once in the constructor,
 * except the selection flag and underline colour, which later calls consult again. The underline
 * is drawn through an event filter on the box, and text changes are passed on as the field's own
 * signal.
 */
#include "components/auth/auth_line_field.h"

#include "components/auth/auth_style.h"
#include "constants/theme/nuvo_css.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

AuthLineField::AuthLineField(AuthLineFieldOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    const AuthStyle &style = AuthStyle::standard();
    setFixedHeight(style.fieldHeight);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_box = new QWidget(this);
    if (!m_options.underlineKey.isEmpty())
        m_box->setObjectName(m_options.underlineKey);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_options.underlined) {
        m_box->setFixedHeight(style.underlinedHeight);
        // The rule is painted by this widget under the box.
        m_box->installEventFilter(this);
        // The box may be lower than the fixed height of the field, so it is centred in it.
        outer->addWidget(m_box, 0, Qt::AlignVCenter);
    } else {
        outer->addWidget(m_box);
    }

    if (m_options.leading) {
        // Adding the view to the layout makes it a child of m_box, which deletes it along with the
        // field.
        row->addWidget(m_options.leading, 0, Qt::AlignVCenter);
        row->addSpacing(style.leadingGap);
    }
    m_edit = new QLineEdit(m_box);
    m_edit->setPlaceholderText(m_options.hintText);
    m_edit->setMaxLength(m_options.maxLength);
    m_edit->setFrame(!m_options.underlined);
    const NuvoTextStyle text = m_options.textStyle.value_or(style.fieldText);
    m_edit->setFont(text.font);
    m_edit->setStyleSheet(style.lineEditStyleSheet(m_options.underlined));
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::PlaceholderText, m_options.hintStyle.value_or(style.fieldHint).color);
    palette.setColor(QPalette::Text, text.color);
    m_edit->setPalette(palette);
    // The pattern uses * so that empty text stays acceptable and the user can delete the last
    // digit.
    if (m_options.digitsOnly)
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    if (!m_options.enableInteractiveSelection) {
        m_edit->setContextMenuPolicy(Qt::NoContextMenu);
        m_edit->setDragEnabled(false);
    }
    // Runs after the selection options because it sets dragging again, from both the obscured
    // state and the selection flag.
    setObscured(m_options.obscureText);
    row->addWidget(m_edit, 1);
    if (m_options.trailing)
        row->addWidget(m_options.trailing, 0, Qt::AlignVCenter);
    // QLineEdit emits textChanged for setText() as well as for typing, so changes made by the page
    // are reported too.
    connect(m_edit, &QLineEdit::textChanged, this, &AuthLineField::textChanged);
    // Giving focus to the field puts the cursor in the input.
    setFocusProxy(m_edit);
}

QString AuthLineField::text() const
{
    return m_edit->text();
}

void AuthLineField::setText(const QString &text)
{
    m_edit->setText(text);
}

void AuthLineField::setObscured(bool obscured)
{
    m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // Hidden text must not leave through the clipboard or a drag.
    m_edit->setDragEnabled(!obscured && m_options.enableInteractiveSelection);
}

bool AuthLineField::obscured() const
{
    // The echo mode is the only record of this state, so it also reflects a change made directly
    // through lineEdit().
    return m_edit->echoMode() == QLineEdit::Password;
}

bool AuthLineField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::Paint) {
        const AuthStyle &style = AuthStyle::standard();
        QPainter painter(m_box);
        const int thickness = style.underlineThickness;
        // Fills the bottom rows of the box: at height 48 and thickness 1 that is row 47.
        painter.fillRect(QRect(0, m_box->height() - thickness, m_box->width(), thickness),
            m_options.underlineColor.value_or(style.underline));
    }
    // The paint event is not consumed, so the box still handles it after the rule is drawn.
    return QWidget::eventFilter(watched, event);
}
