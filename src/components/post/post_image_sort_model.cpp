/*
 * Backs a reorderable list of images. The constructor decodes each image's bytes into a preview
 * once, and data() then serves ids, previews and labels by row. Labels and the two can-move roles
 * are computed from the row number instead of being stored, so a move changes what other rows
 * answer too. ids() reads the edited order back out.
 */
#include "components/post/post_image_sort_model.h"

#include "platform/images/image_scaling.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Scales only pictures wider than width: 4000 x 3000 at width 160 asks for 160 x 120. qMax keeps a
// very flat one, such as 2000 x 5, from getting height 0. If the size is unknown or small enough,
// the picture is read as it is; a failed read gives a null image, and the row stays.
QImage decodeSortPreview(const QByteArray &bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > width)
        return ImageScaling::read(reader, QSize(width, qMax(1, size.height() * width / size.width())));
    return reader.read();
}

} // namespace

PostImageSortModel::PostImageSortModel(QList<PostSortableImage> images, int previewDecodeWidth, QObject *parent)
    : QAbstractListModel(parent)
{
    m_rows.reserve(images.size());
    for (PostSortableImage &image : images) {
        // Must come before the append, which moves the bytes out of image.
        QImage preview = decodeSortPreview(image.bytes, previewDecodeWidth);
        m_rows.append({ std::move(image), std::move(preview) });
    }
}

int PostImageSortModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent counts 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PostImageSortModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return labelFor(row);
    case IdRole:
        return m_rows.at(row).image.id;
    case PreviewRole:
        return m_rows.at(row).preview;
    case CanMoveUpRole:
        return row > 0;
    case CanMoveDownRole:
        return row < m_rows.size() - 1;
    default:
        return {};
    }
}

void PostImageSortModel::move(int from, int to)
{
    if (to < 0 || to >= m_rows.size() || from < 0 || from >= m_rows.size() || from == to)
        return;
    // beginMoveRows names the gap the row goes into, which is one further down when moving down.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // With rows A B C, moving 0 to 2 announces gap 3 and leaves B C A; moving 2 to 0 announces gap
    // 0 and leaves C A B.
    m_rows.move(from, to);
    endMoveRows();
    // Labels and the ends' disabled buttons follow the positions.
    Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

QList<qint64> PostImageSortModel::ids() const
{
    QList<qint64> ids;
    ids.reserve(m_rows.size());
    for (const Row &row : m_rows)
        ids.append(row.image.id);
    return ids;
}
