#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The signed-in member's own appearance as the appearance endpoints carry it, decoded strictly: every broken rule
// rejects the whole reply with the invalidResponse ApiException "会员数据暂时无法读取，请重试". Nothing is defaulted
// or repaired.

// One set of appearance choices: the frame (none for no frame), the member badge and the profile theme
// ("default" for the default theme).
struct AppearanceValues final {
    std::optional<QString> frameId;
    bool badgeVisible = false;
    QString themeId;

    [[nodiscard]] static AppearanceValues decode(const Json &data);
    // The value of "frame_id", "badge_visible" or "theme_id" as JSON; any other name is an argument error.
    [[nodiscard]] Json field(const QString &name) const;
    [[nodiscard]] AppearanceValues withFrame(std::optional<QString> id) const;
    [[nodiscard]] AppearanceValues withTheme(QString id) const;
    [[nodiscard]] AppearanceValues withBadge(bool visible) const;

    friend bool operator==(const AppearanceValues &, const AppearanceValues &) = default;
};

// One frame or theme the server offers this user.
struct AppearanceResource final {
    QString id;
    bool available = false;
    // None when the reply had no text or a text that is no URI.
    std::optional<QUrl> uri;

    [[nodiscard]] static AppearanceResource decode(const Json &data);
    // Available, and either one of the built-in frames and themes or carried by an https URI with a host and no
    // user information.
    [[nodiscard]] bool usable() const;

    friend bool operator==(const AppearanceResource &, const AppearanceResource &) = default;
};

// The editable state of the own appearance at one revision.
struct AppearanceSnapshot final {
    qint64 revision = 0;
    bool memberActive = false;
    // What the user chose and saved.
    AppearanceValues preferences;
    // What others see now; differs from the preferences while a choice is not in force.
    AppearanceValues effective;
    // The choices in force before they fell back, which the user may bring back.
    std::optional<AppearanceValues> restorePreferences;
    QList<AppearanceResource> resources;

    [[nodiscard]] static AppearanceSnapshot decode(const Json &data);
    // True for none and "default"; else whether a usable resource has exactly that id.
    [[nodiscard]] bool usable(const std::optional<QString> &id) const;

    friend bool operator==(const AppearanceSnapshot &, const AppearanceSnapshot &) = default;
};

// The server's account of one appearance write, from the write itself or from reading it back.
struct AppearanceOperation final {
    QString operationId;
    // "succeeded", "rejected", "unknown", "not_found", "processing", "accepted" or "received".
    QString state;
    // "save_appearance", "save_theme" or "restore_appearance"; none only for "not_found" and "unknown".
    std::optional<QString> kind;
    std::optional<AppearanceSnapshot> result;
    std::optional<QString> errorSymbol;

    [[nodiscard]] static AppearanceOperation decode(const Json &data);

    friend bool operator==(const AppearanceOperation &, const AppearanceOperation &) = default;
};

// One write intent; a retry sends the same command, with the same operation id, again.
struct AppearanceCommand final {
    QString operationId;
    qint64 expectedRevision = 0;
    QString kind;
    // Wire names of the fields that change, in the editor's order.
    QStringList updateMask;
    AppearanceValues values;

    // Exactly seven keys; a value outside the mask is sent as null, never as its current value.
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const AppearanceCommand &, const AppearanceCommand &) = default;
};
