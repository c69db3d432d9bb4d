#pragma once

#include "api/mine/creator_homepage_settings.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ProviderContainer;

struct CoverCropSourceState final {
    enum class Step {
        loading,
        ready, // picture and ratio are the current cover's
        nothing, // the homepage has no cover to crop
        failed, // message says why; load() tries again
    };
    Step step = Step::loading;
    QByteArray picture;
    QString ratio;
    QString message;

    friend bool operator==(const CoverCropSourceState &, const CoverCropSourceState &) = default;
};

// The cover crop page opened by its location alone: it crops the homepage's current cover, so it reads the
// homepage settings again, then the cover picture (as PNG bytes for the crop) with the settings' crop ratio.
// A homepage without a cover has nothing to crop.
class CoverCropSourceViewModel final : public ScreenStateHolder<CoverCropSourceState> {
    Q_OBJECT

public:
    static inline const QString kFailureText = QStringLiteral("封面加载失败，请重试");

    struct Dependencies {
        std::function<QCoro::Task<CreatorHomepageSettings>()> settings;
        // The picture at an address, at its own size.
        std::function<QCoro::Task<QImage>(QString address)> picture;
        ScreenAction::IdentityReader identity;
    };

    explicit CoverCropSourceViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~CoverCropSourceViewModel() override;
    // The kept-alive homepage settings and the image loader of container; the container must outlive the holder.
    [[nodiscard]] static Dependencies fromContainer(ProviderContainer &container);

    QCoro::Task<void> load();

protected:
    void showActionError(const QString &message) override;

private:
    Dependencies m_dependencies;
};
