#pragma once

#include "components/common/painted_avatars.h"

#include "stores/paging/paged_list_model.h"

#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <optional>

class ImageLoader;
class QAbstractItemView;
struct FriendCandidate;

// Paints one FriendCandidate of a list as its card: a white rounded card with a light border, the round avatar
// (the name's first character while the picture is missing or failing), the name over a second line, and the
// pill-shaped relationship button at the end. What the rows say comes from the model's roles below, which the
// screen fills; a click on the button is the screen's to handle (buttonRect). No widget per row.
class FriendCandidateTile final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role {
        NameRole = PagedListModel::FirstItemRole, // the display name, never blank
        SecondLineRole,
        TrailingRole, // the masked phone number at the end of the second line (contact mode)
        ButtonLabelRole,
        ButtonEnabledRole,
    };

    explicit FriendCandidateTile(QObject *parent = nullptr);

    // The view repainted when an avatar arrives.
    void setImageLoader(ImageLoader *loader, QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card inside a row's rectangle, and the button and the info block inside the card.
    [[nodiscard]] static QRect cardRect(const QRect &row);
    [[nodiscard]] static QRect buttonRect(const QRect &row);
    [[nodiscard]] static QRect infoRect(const QRect &row);
    // The button's width at a text scale: the scaled 12 px size times 4 plus 24, between 72 and 240.
    [[nodiscard]] static int buttonWidth(qreal textScale = 1.0);

    // The name a tile shows: the remark-aware name (trimmed), else "CoBo 用户".
    [[nodiscard]] static QString nameOf(const QString &displayName);
    // The second line without a masked phone: the subtitle, else the recommendation label, else
    // "CoBo号 " and the platform id. With one: "通讯录：" and the contact name (the phone goes at the end).
    [[nodiscard]] static QString secondLineOf(const FriendCandidate &candidate, const std::optional<QString> &subtitle = {},
        const std::optional<QString> &contactName = {}, const std::optional<QString> &maskedPhone = {});
    // The state the button shows: in contact mode an incoming request reads as "incoming_view".
    [[nodiscard]] static QString shownState(const QString &state, bool contactMode);
    // The first character of the name (a whole surrogate pair).
    [[nodiscard]] static QString initialOf(const QString &name);

private:
    PaintedAvatars m_avatars;
};
