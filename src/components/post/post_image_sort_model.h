#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QImage>
#include <QList>

// One picked image of a post being written: its id within the sheet and its encoded bytes.
struct PostSortableImage final {
    qint64 id = 0;
    QByteArray bytes;
};

// The order being edited in the image sort sheet: a copy of the caller's list, reordered in place. Row i shows
// "图片 " i + 1 and a preview decoded once from the bytes.
class PostImageSortModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PreviewRole, // QImage, decoded at the preview width
        CanMoveUpRole,
        CanMoveDownRole,
    };

    PostImageSortModel(QList<PostSortableImage> images, int previewDecodeWidth, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    // Moves the image at from so that it ends up at to; nothing when to is outside the list or equals from.
    void move(int from, int to);
    [[nodiscard]] QList<qint64> ids() const;

    [[nodiscard]] static QString labelFor(int row) { return QStringLiteral("图片 %1").arg(row + 1); }
    [[nodiscard]] static QString moveUpTip(int row) { return QStringLiteral("图片 %1 前移").arg(row + 1); }
    [[nodiscard]] static QString moveDownTip(int row) { return QStringLiteral("图片 %1 后移").arg(row + 1); }

private:
    struct Row {
        PostSortableImage image;
        QImage preview;
    };
    QList<Row> m_rows;
};
