#include "platform/storage/json_file_preferences_store.h"
#include "platform/storage/app_paths.h"
#include "utils/client_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A failure of the file at `path`; the text names the file, for logs.
ClientError preferencesFailure(ClientError::Kind kind, const QString &path, const QString &detail)
{
    return ClientError::preferences(kind, QStringLiteral("preferences file ") + path + QStringLiteral(": ") + detail);
}

// The parsed object, or none when the file does not exist. Throws a preferences ClientError otherwise: Storage
// when the file cannot be read, Format when it is not a JSON object.
std::optional<Json> readDocument(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (!info.isFile())
        throw preferencesFailure(ClientError::Kind::Storage, path, QStringLiteral("not a regular file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw preferencesFailure(ClientError::Kind::Storage, path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw preferencesFailure(ClientError::Kind::Storage, path, file.errorString());

    Json document = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        throw preferencesFailure(ClientError::Kind::Format, path, QStringLiteral("not valid JSON"));
    if (!document.is_object())
        throw preferencesFailure(ClientError::Kind::Format, path, QStringLiteral("not a JSON object"));
    return document;
}

// Renames a corrupt file to a free "<name>.corrupt-<time>" name beside it and returns that name.
QString moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    QString target = base;
    for (int attempt = 1; QFileInfo::exists(target); ++attempt)
        target = base + QLatin1Char('-') + QString::number(attempt);
    QFile file(path);
    if (!file.rename(target))
        throw preferencesFailure(ClientError::Kind::Storage, path,
            QStringLiteral("cannot move the corrupt file aside: ") + file.errorString());
    return target;
}

} // namespace

JsonFilePreferencesStore::JsonFilePreferencesStore(QString path, Json values)
    : DocumentPreferencesStore(std::move(values))
    , m_path(std::move(path))
{
}

std::unique_ptr<JsonFilePreferencesStore> JsonFilePreferencesStore::open(const QString &path)
{
    std::optional<Json> document = readDocument(path);
    return std::unique_ptr<JsonFilePreferencesStore>(
        new JsonFilePreferencesStore(path, document ? std::move(*document) : Json::object()));
}

std::unique_ptr<JsonFilePreferencesStore> JsonFilePreferencesStore::openOrReset(
    const QString &path, QString *movedAsidePath)
{
    try {
        return open(path);
    } catch (const ClientError &error) {
        if (!error.is(ClientError::Domain::Preferences, ClientError::Kind::Format))
            throw;
        const QString aside = moveAside(path);
        if (movedAsidePath)
            *movedAsidePath = aside;
        return std::unique_ptr<JsonFilePreferencesStore>(new JsonFilePreferencesStore(path, Json::object()));
    }
}

QString JsonFilePreferencesStore::defaultPath()
{
    const QString directory = AppPaths::dataDir();
    QDir().mkpath(directory);
    return QDir(directory).filePath(QStringLiteral("preferences.json"));
}

bool JsonFilePreferencesStore::persist(const Json &values)
{
    std::string text;
    try {
        text = values.dump();
    } catch (const Json::exception &) {
        return false;
    }

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The file holds the masked phone, the nickname and the device id: the user's eyes only. QSaveFile gives a
    // new file the umask's mode and a rewrite the old file's, so a file created readable by all is narrowed too.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const auto size = static_cast<qint64>(text.size());
    if (m_writeFault) {
        file.write(text.data(), std::min(*m_writeFault, size));
        file.cancelWriting();
    } else if (file.write(text.data(), size) != size) {
        file.cancelWriting();
    }
    return file.commit();
}
