#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CoverCropView;
class CoverCropViewModel;
struct CoverCropState;
class PageNavigation;
class QAbstractButton;
class QPushButton;

// What the crop page is pushed with.
struct CoverCropRequest final {
    QByteArray picture;
    QString ratio;
    // The page was opened by its location for the current cover: "完成" goes to the homepage settings with the
    // cropped cover instead of handing it back to a caller.
    bool toSettings = false;
};
Q_DECLARE_METATYPE(CoverCropRequest)

// "裁剪封面": the picked picture under a frame of one of seven ratios (chips below), and "完成", which pops the
// page with a CroppedCover (or, opened for the current cover, gives its place to the homepage settings with it);
// the back button leaves it with nothing.
class CoverCropPage final : public QWidget {
    Q_OBJECT

public:
    CoverCropPage(CoverCropRequest request, std::unique_ptr<CoverCropViewModel> viewModel,
        QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CoverCropPage() override;

    static constexpr const char *kLocation = "/mine/creator-homepage-settings/cover-crop";

    [[nodiscard]] CoverCropViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] CoverCropView *editor() const { return m_editor; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }

private:
    void render(const CoverCropState &state);
    // Hands the cropped cover back to the page that pushed this one, or to the homepage settings in its place.
    void finish(const QVariant &cover);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CoverCropViewModel> m_viewModel;
    bool m_toSettings = false;
    CoverCropView *m_editor = nullptr;
    QPushButton *m_done = nullptr;
    QList<QAbstractButton *> m_chips;
    QString m_shownRatio;
    quint64 m_shownMessage = 0;
    bool m_closed = false;
};
