/*
 * Builds one tappable row for each public number of a group and copies that number on a tap.
 * rowsFor() settles the rows in the constructor, and both looks lead their taps to copyRow() with
 * an index into m_rows. The list is not changed afterwards, so the indexes held by the tap
 * handlers stay valid as long as the widget lives.
 */
#include "components/chat/chat_group_number_rows.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_collection_style.h"
#include "components/mine/mine_setting_row.h"
#include "platform/clipboard/app_clipboard.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kNumberRowGap = 14;
constexpr int kNumberCopyIcon = 16;

// A plain row: the whole row is the button.
class ChatGroupNumberPlainRow final : public QWidget {
public:
    // Set after construction; while it is empty, a tap does nothing.
    std::function<void()> onTap;

    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release, and the position test lets the user cancel a press by dragging off the
        // row first.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

QLabel *chatGroupCopyIcon(QWidget *parent)
{
    auto *icon = new NuvoLabel(parent);
    const QColor color = MineCollectionStyle::standard().secondaryText;
    // The kit has no copy glyph: two offset squares say it.
    QPixmap pixmap(kNumberCopyIcon * 2, kNumberCopyIcon * 2);
    // The pixmap has 32 by 32 device pixels; at ratio 2 it measures 16 by 16, and the drawing
    // below uses those logical units.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.4));
    // The edge is 9.6, so the first square spans 1 to 10.6 and the second 5.4 to 15: both keep 1
    // unit from the border and overlap in the middle.
    const qreal edge = kNumberCopyIcon * 0.6;
    painter.drawRoundedRect(QRectF(1, 1, edge, edge), 2, 2);
    painter.drawRoundedRect(QRectF(kNumberCopyIcon - edge - 1, kNumberCopyIcon - edge - 1, edge, edge), 2, 2);
    // The painter must let go of the pixmap before the pixmap is handed to the label.
    painter.end();
    icon->setPixmap(pixmap);
    return icon;
}

QWidget *chatGroupDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("chat-group-number-divider"));
    line->setFixedHeight(1);
    // A bare QWidget paints no background of its own; with this flag it fills itself with the
    // palette's Window colour, set below.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, MineCollectionStyle::standard().divider);
    line->setPalette(palette);
    return line;
}

} // namespace

// An empty copy function is replaced by the app clipboard here, so copyRow() can call m_copy
// without a check.
ChatGroupNumberRows::ChatGroupNumberRows(QString groupNumber, std::optional<QString> exclusiveNumber, bool dividers,
    bool settingsStyle, QWidget *parent, std::function<bool(const QString &)> copy)
    : QWidget(parent)
    , m_rows(rowsFor(groupNumber, exclusiveNumber))
    , m_copy(copy ? std::move(copy) : [](const QString &text) { return AppClipboard::setText(text); })
{
    setObjectName(QStringLiteral("chat-group-number-rows"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int index = 0; index < m_rows.size(); ++index) {
        const Row &row = m_rows.at(index);
        QWidget *widget = nullptr;
        if (settingsStyle) {
            auto *trailing = new QWidget;
            auto *trailingLayout = new QHBoxLayout(trailing);
            trailingLayout->setContentsMargins(0, 0, 0, 0);
            auto *number = new NuvoLabel(row.number, trailing);
            number->setToolTip(nuvoPlainToolTip(row.number));
            trailingLayout->addWidget(number);
            trailingLayout->addWidget(chatGroupCopyIcon(trailing));
            MineSettingRowOptions options;
            options.title = row.label;
            options.trailing = trailing;
            options.compact = true;
            options.horizontalInset = 0;
            options.minHeight = 44;
            options.showChevron = false;
            // The handler is a stored function rather than a connection with a receiver, so it has
            // to check for itself that this widget still exists.
            const QPointer<ChatGroupNumberRows> self(this);
            options.onTap = [self, index] {
                if (self)
                    self->copyRow(index);
            };
            widget = new MineSettingRow(options, this);
        } else {
            widget = plainRow(row, index);
        }
        // Gives the action and the number together: "群号" with 12345 becomes "复制群号 12345".
        widget->setAccessibleName(QStringLiteral("复制") + row.label + QStringLiteral(" ") + row.number);
        column->addWidget(widget);
        if (dividers)
            column->addWidget(chatGroupDivider(this));
    }
}

// Blank numbers give no row, so two blank inputs leave the widget empty. Only the group number is
// stored trimmed: " 123 " becomes "123", while the exclusive number is shown and copied exactly as
// passed.
QList<ChatGroupNumberRows::Row> ChatGroupNumberRows::rowsFor(
    const QString &groupNumber, const std::optional<QString> &exclusiveNumber)
{
    QList<Row> rows;
    if (exclusiveNumber && !Text::trim(*exclusiveNumber).isEmpty())
        rows.append({ QStringLiteral("群专属号"), *exclusiveNumber });
    if (!Text::trim(groupNumber).isEmpty())
        rows.append({ QStringLiteral("群号"), Text::trim(groupNumber) });
    return rows;
}

QWidget *ChatGroupNumberRows::plainRow(const Row &row, int index)
{
    auto *widget = new ChatGroupNumberPlainRow(this);
    widget->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, kNumberRowGap, 0, kNumberRowGap);
    layout->addWidget(new NuvoLabel(row.label, widget));
    auto *number = new NuvoLabel(row.number, widget);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number->setToolTip(nuvoPlainToolTip(row.number));
    // The stretch hands all spare width to the number, which puts its right-aligned text next to
    // the copy icon.
    layout->addWidget(number, 1);
    layout->addWidget(chatGroupCopyIcon(widget));
    const QPointer<ChatGroupNumberRows> self(this);
    widget->onTap = [self, index] {
        if (self)
            self->copyRow(index);
    };
    return widget;
}

void ChatGroupNumberRows::copyRow(int index)
{
    // The method is public, so an index from outside may not match a row; it is ignored without a
    // toast.
    if (index < 0 || index >= m_rows.size())
        return;
    const Row row = m_rows.at(index);
    const QPointer<ChatGroupNumberRows> self(this);
    const bool copied = m_copy(row.number);
    // The copy function comes from the caller and may run code that closes this view, so the
    // widget is checked before it serves as the toast's context. The row was copied above for the
    // same reason.
    if (!self)
        return;
    if (copied)
        NuvoToast::show(this, row.label + QStringLiteral("已复制"), NuvoToastType::Success);
    else
        NuvoToast::show(this, kCopyFailed, NuvoToastType::Error);
}
