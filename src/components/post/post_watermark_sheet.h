#pragma once

#include "api/post/post_watermark_policy.h"
#include "components/common/nuvo_bottom_sheet.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class MineInlineNotice;
class MineSettingSwitchRow;
class PostWatermarkPreview;
class PostWatermarkSheetViewModel;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The bottom sheet that edits the author's watermark policy: the switch, the preview, the scopes, the notices and
// "取消"/"保存". It draws its view model's state and closes when the model is done (cancelled, saved or its
// session ended). While a save runs neither Escape nor the barrier closes it.
class PostWatermarkSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    static constexpr int kSaved = 1;

    PostWatermarkSheet(QWidget *anchor, std::shared_ptr<PostWatermarkSheetViewModel> model);
    ~PostWatermarkSheet() override;

    // Shows the sheet and resolves with the saved policy once it closed; none when it closed without saving.
    [[nodiscard]] QCoro::Task<std::optional<PostWatermarkPolicy>> chosen();

    [[nodiscard]] PostWatermarkSheetViewModel *viewModel() const { return m_model.get(); }
    [[nodiscard]] MineSettingSwitchRow *switchRow() const { return m_switch; }
    [[nodiscard]] PostWatermarkPreview *preview() const { return m_preview; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *captionLabel() const { return m_caption; }
    [[nodiscard]] bool buttonsSideBySide() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void layoutContent() override;

private:
    QWidget *buildBody(bool fromPublisher);
    void render();
    void renderSwitch();
    void renderScopes();
    void renderNotice();

    std::shared_ptr<PostWatermarkSheetViewModel> m_model;
    // Outlives the sheet, which deletes itself once closed.
    std::shared_ptr<std::optional<PostWatermarkPolicy>> m_answer;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_switchSlot = nullptr;
    MineSettingSwitchRow *m_switch = nullptr;
    PostWatermarkPreview *m_preview = nullptr;
    QLabel *m_caption = nullptr;
    QVBoxLayout *m_scopeSlot = nullptr;
    QVBoxLayout *m_noticeSlot = nullptr;
    MineInlineNotice *m_notice = nullptr;
    QString m_noticeText;
    QLabel *m_error = nullptr;
    QBoxLayout *m_buttons = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
