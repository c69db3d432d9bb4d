#pragma once

#include "async/cancel_token.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

class ImageLoader;

// The pictures the timeline paints: avatars and chat images through the shared loader (its memory and disk
// caches), and the local files of images being sent, decoded once to 640 pixels wide. Asking for a picture
// not in memory starts its load and answers a null image; pictureReady() tells the view to paint again.
class MessageTimelineImages final : public QObject {
    Q_OBJECT

public:
    explicit MessageTimelineImages(QObject *parent = nullptr);
    ~MessageTimelineImages() override;

    void setLoader(ImageLoader *loader);
    [[nodiscard]] ImageLoader *loader() const;

    // Null while loading or when the address is blank or failed.
    [[nodiscard]] QImage remote(const QString &address, QSize decodeSize);
    [[nodiscard]] bool failed(const QString &address, QSize decodeSize) const;
    // Null when the path is blank or the file cannot be read or decoded.
    [[nodiscard]] QImage local(const QString &path, int decodeWidth);
    // Drops the decoded local files and stops the loads that run.
    void clear();

Q_SIGNALS:
    void pictureReady();

private:
    QCoro::Task<void> fetch(QString key, QString address, QSize decodeSize, CancelTokenPtr token);

    QPointer<ImageLoader> m_loader;
    CancelTokenPtr m_token;
    QHash<QString, QImage> m_remote; // loaded here, in case the loader's memory cache dropped them
    QSet<QString> m_running;
    QSet<QString> m_failed;
    QHash<QString, QImage> m_local;
};
