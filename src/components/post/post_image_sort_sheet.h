#pragma once

#include "components/common/nuvo_bottom_sheet.h"
#include "components/post/post_image_sort_model.h"

#include <QList>

#include <optional>

class PostImageSortList;
class QPushButton;

// The bottom sheet in which an author puts a post's picked images in another order, 70 % of the window high.
// "完成" answers the ids in the new order (each once); any other way out answers none, and the caller keeps its
// order. The caller's list is never touched.
class PostImageSortSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("图片排序");
    static inline const QString kDoneText = QStringLiteral("完成");
    static inline const QString kHint = QStringLiteral("拖动手柄或使用箭头调整顺序");

    PostImageSortSheet(QWidget *anchor, QList<PostSortableImage> images);

    // Shows the sheet and completes with the new order, or none when it was dismissed.
    static QCoro::Task<std::optional<QList<qint64>>> show(QWidget *anchor, QList<PostSortableImage> images);

    [[nodiscard]] PostImageSortList *list() const { return m_list; }
    [[nodiscard]] PostImageSortModel *model() const { return m_model; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    // The ids "完成" answered, once pressed.
    [[nodiscard]] const std::optional<QList<qint64>> &answer() const { return m_answer; }

    // The sheet shown last and still open (tests and screenshots).
    [[nodiscard]] static PostImageSortSheet *current();

protected:
    void layoutContent() override;

private:
    PostImageSortModel *m_model = nullptr;
    PostImageSortList *m_list = nullptr;
    QPushButton *m_done = nullptr;
    std::optional<QList<qint64>> m_answer;
};
