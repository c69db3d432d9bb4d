#pragma once

#include "utils/json.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AsyncBody;
class NuvoSecondaryAppBar;

// The exact text of one document a consent record names, verified against the record's digest before it is
// shown; "重试" loads it again.
class HistoricalLegalDocumentPage final : public QWidget {
    Q_OBJECT

public:
    using Loader = std::function<QCoro::Task<QString>(Json document)>;

    static constexpr const char *kLoadingText = "正在读取协议";
    static constexpr const char *kFailedText = "正文读取或校验失败，请重试";

    // Without a loader the document comes from the legal web origin of this build.
    explicit HistoricalLegalDocumentPage(Json document, Loader loader = {}, QWidget *parent = nullptr);

    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QWidget *bodyView() const;

    void load();

private:
    QCoro::Task<void> runLoad();

    Json m_document;
    Loader m_loader;
    quint64 m_loadTicket = 0;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    AsyncBody *m_body = nullptr;
};
