/*
 * Collects a title, a message or widget, an icon and actions, then turns them into widgets once,
 * when the dialog is first shown. Until then the setters only store values; build() reads them, so
 * anything set after the first showing does not reach the built content. Labelled actions end the
 * dialog through finishWith(), and confirm() wraps the whole sequence in a coroutine that waits
 * for the choice. An action's look can depend on its place in the list, so the order of
 * addAction() calls matters.
 */
#include "components/common/nuvo_alert_dialog.h"

#include "components/common/nuvo_dialog_style.h"
#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// The 48 x 48 circle in the accent at low opacity with the icon in the accent.
class AlertBadge final : public QWidget {
public:
    AlertBadge(NuvoIconShape icon, const QColor &accent, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_accent(accent)
    {
        const int size = NuvoDialogStyle::standard().badgeSize;
        setFixedSize(size, size);
        setObjectName(QStringLiteral("nuvo-alert-badge"));
    }

    [[nodiscard]] NuvoIconShape icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const NuvoDialogStyle &style = NuvoDialogStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only this copy is made translucent; the icon is painted with the accent as given.
        QColor fill = m_accent;
        fill.setAlphaF(float(style.badgeOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        QRectF icon(0, 0, style.badgeIconSize, style.badgeIconSize);
        // QRect::center() works in whole pixels and would give 23 for a 48-pixel side; the QRectF
        // centre is 24, the exact middle.
        icon.moveCenter(QRectF(rect()).center());
        NuvoIcons::paint(painter, m_icon, icon, m_accent);
    }

private:
    NuvoIconShape m_icon;
    QColor m_accent;
};

QLabel *makeText(const QString &richText, const NuvoTextStyle &textStyle, const QString &name)
{
    // Created without a parent; the layout that receives it in build() hands it to the column.
    auto *label = new NuvoLabel;
    label->setObjectName(name);
    nuvoUseOwnMarkup(label);
    label->setText(richText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(textStyle.font);
    label->setStyleSheet(textStyle.styleSheet());
    return label;
}

} // namespace

NuvoAlertDialog::NuvoAlertDialog(QWidget *anchor)
    : NuvoDialog(anchor)
{
}

void NuvoAlertDialog::setTitle(const QString &title)
{
    m_title = title;
}

void NuvoAlertDialog::setMessage(const QString &message)
{
    m_message = message;
}

void NuvoAlertDialog::setContentWidget(QWidget *content)
{
    m_contentWidget = content;
}

void NuvoAlertDialog::setDestructive(bool destructive)
{
    m_destructive = destructive;
}

void NuvoAlertDialog::setIcon(NuvoIconShape icon)
{
    m_icon = icon;
}

void NuvoAlertDialog::setInlineActions(bool inlineActions)
{
    m_inlineActions = inlineActions;
}

QPushButton *NuvoAlertDialog::addAction(const QString &label, int result, ActionLook look)
{
    auto *button = new QPushButton(label);
    connect(button, &QPushButton::clicked, this, [this, result] { finishWith(result); });
    addAction(button);
    // Only looks other than Position are stored; restyle() falls back to Position for the rest.
    if (look != ActionLook::Position)
        m_looks.insert(button, look);
    return button;
}

void NuvoAlertDialog::addAction(QWidget *action)
{
    if (action)
        m_actions.append(action);
}

QList<QWidget *> NuvoAlertDialog::actions() const
{
    QList<QWidget *> list;
    // Actions are held by guarded pointers, so one deleted before the dialog is built drops out,
    // and the one before it can then become the last, primary action.
    for (const QPointer<QWidget> &action : m_actions) {
        if (action)
            list.append(action);
    }
    return list;
}

QColor NuvoAlertDialog::accent() const
{
    const NuvoDialogStyle &style = NuvoDialogStyle::standard();
    return m_destructive ? style.destructiveAccent : style.accent;
}

QCoro::Task<bool> NuvoAlertDialog::confirm(
    QWidget *anchor, QString title, QString message, QString confirmLabel, bool destructive, QString cancelLabel)
{
    auto *dialog = new NuvoAlertDialog(anchor);
    dialog->setTitle(title);
    dialog->setMessage(message);
    dialog->setDestructive(destructive);
    // Cancel goes in first so that the confirm action is last, which makes it the primary one and
    // puts it on top of the stack.
    dialog->addAction(cancelLabel, kCancelled);
    dialog->addAction(confirmLabel, kConfirmed);
    const std::optional<int> choice = co_await dialog->choose();
    // An empty optional compares unequal to kConfirmed, so ending without a choice counts as not
    // confirmed, just like the 0 of the cancel action.
    co_return choice == kConfirmed;
}

void NuvoAlertDialog::setVisible(bool visible)
{
    // Building waits until here so that the setter and addAction() calls made before showing
    // count. Hiding an unbuilt dialog builds nothing, and a second showing reuses the content.
    if (visible && !m_built)
        build();
    NuvoDialog::setVisible(visible);
}

void NuvoAlertDialog::build()
{
    m_built = true;
    const NuvoDialogStyle &style = NuvoDialogStyle::standard();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (!m_inlineActions) {
        const NuvoIconShape icon = m_icon.value_or(m_destructive ? NuvoIconShape::Warning : NuvoIconShape::Info);
        layout->addWidget(new AlertBadge(icon, accent(), column), 0, Qt::AlignHCenter);
        layout->addSpacing(style.badgeGap);
    }
    if (!m_title.isEmpty()) {
        // The title is plain text; escaping keeps characters such as & and angle brackets literal
        // instead of letting them be read as markup.
        layout->addWidget(makeText(m_title.toHtmlEscaped(), style.title, QStringLiteral("nuvo-alert-title")));
        layout->addSpacing(style.titleGap);
    }
    // The pointer is guarded, so a content widget deleted since it was set makes the dialog fall
    // back to the message.
    if (m_contentWidget)
        layout->addWidget(m_contentWidget);
    else
        layout->addWidget(
            makeText(style.message.richText(m_message), style.message, QStringLiteral("nuvo-alert-message")));

    const QList<QWidget *> list = actions();
    if (!list.isEmpty()) {
        layout->addSpacing(style.actionsGap);
        auto *row = new QBoxLayout(m_inlineActions ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop);
        row->setSpacing(style.actionSpacing);
        for (qsizetype i = 0; i < list.size(); ++i) {
            restyle(list.at(i), i == list.size() - 1);
            // Equal stretch makes inline actions share the row's width; stacked ones get no
            // stretch.
            row->addWidget(list.at(i), m_inlineActions ? 1 : 0);
        }
        layout->addLayout(row);
    }
    setContent(column);
}

void NuvoAlertDialog::restyle(QWidget *action, bool last) const
{
    auto *button = qobject_cast<QPushButton *>(action);
    if (!button)
        return;
    const NuvoDialogStyle &style = NuvoDialogStyle::standard();
    // The caller's look is replaced; its text, icon, name and connections stay.
    button->setProperty(NuvoTheme::kButtonKindProperty, QVariant());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Auto-default would let a focused secondary button take over the default role from the
    // primary one.
    button->setAutoDefault(false);
    const ActionLook look = m_looks.value(button, ActionLook::Position);
    // With Cancel and Confirm, Confirm (index 1 of 2) is primary. If the last action has a look of
    // its own, there is no primary action and no button is made the default here.
    const bool primary = look == ActionLook::Position && last;
    button->setDefault(primary);
    switch (look) {
    case ActionLook::Position:
        button->setStyleSheet(primary ? style.primaryActionStyleSheet(accent()) : style.secondaryActionStyleSheet());
        button->setProperty("nuvoAlertAction", primary ? QStringLiteral("primary") : QStringLiteral("secondary"));
        break;
    case ActionLook::AccentOutlined:
        button->setStyleSheet(style.outlinedActionStyleSheet(accent()));
        button->setProperty("nuvoAlertAction", QStringLiteral("outlined"));
        break;
    case ActionLook::Text:
        button->setStyleSheet(style.textActionStyleSheet());
        button->setProperty("nuvoAlertAction", QStringLiteral("text"));
        break;
    }
}
