#pragma once

#include "components/common/nuvo_dialog.h"
#include "components/common/nuvo_icons.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QPushButton;

// The standard confirmation dialog: a badge (unless the actions are inline), an optional bold title, the
// message, and the actions. The last action is the primary one: filled in the accent (green, or red when
// destructive); the others are outlined in grey. An action given a look of its own keeps it wherever it stands:
// outlined in the accent, or a text button without a box. Stacked, the actions run bottom-up (the last on top);
// inline, they share one row left to right in the caller's order.
class NuvoAlertDialog final : public NuvoDialog {
    Q_OBJECT

public:
    static constexpr int kCancelled = 0;
    static constexpr int kConfirmed = 1;

    // How an action is drawn. Position: the last action filled in the accent (Enter chooses it), the others
    // outlined in grey. AccentOutlined: outlined in the accent (red when destructive). Text: accent-green text
    // without a box. Neither of the last two is chosen by Enter.
    enum class ActionLook { Position, AccentOutlined, Text };

    explicit NuvoAlertDialog(QWidget *anchor);

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    // A view in place of the message text.
    void setContentWidget(QWidget *content);
    void setDestructive(bool destructive);
    // Replaces the badge's default icon (a warning triangle when destructive, else an information icon).
    void setIcon(NuvoIconShape icon);
    void setInlineActions(bool inlineActions);

    // A standard action that closes the dialog with result.
    QPushButton *addAction(const QString &label, int result, ActionLook look = ActionLook::Position);
    // A caller's own action. A QPushButton is restyled (keeping its text, icon, name and connections, which
    // must close the dialog themselves); any other widget is used as it is.
    void addAction(QWidget *action);
    [[nodiscard]] QList<QWidget *> actions() const;
    [[nodiscard]] QColor accent() const;

    // Title, message, the cancel label ("取消" unless given) and the confirm label; true only when the confirm
    // action was chosen. Texts are taken by value: a coroutine must not hold references to its caller's temporaries.
    [[nodiscard]] static QCoro::Task<bool> confirm(QWidget *anchor, QString title, QString message,
        QString confirmLabel = QStringLiteral("确定"), bool destructive = false,
        QString cancelLabel = QStringLiteral("取消"));

    void setVisible(bool visible) override;

private:
    void build();
    void restyle(QWidget *action, bool last) const;

    QString m_title;
    QString m_message;
    QPointer<QWidget> m_contentWidget;
    bool m_destructive = false;
    std::optional<NuvoIconShape> m_icon;
    bool m_inlineActions = false;
    QList<QPointer<QWidget>> m_actions;
    QHash<const QWidget *, ActionLook> m_looks; // the actions given a look of their own
    bool m_built = false;
};
