#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <exception>

// Which read of the appearance editor failed: its first read, or a later read of the current state.
enum class AppearanceReadStage { load, refresh };

// The latest failed appearance reads, each one sanitised line for support: the stage, the editor, the kind of
// error, the response status, business code and trace id of an API failure, and up to four places in the client's
// own code. Never the error's message, the request or user data. Process-wide and in memory: it survives sign-out,
// and only clear() (called by DiagnosticErrors::clear) empties it. UI thread only.
class AppearanceReadDiagnostics final {
public:
    static constexpr qsizetype kMaxLines = 5;

    // Builds the line, keeps it (dropping the oldest beyond five) and writes it to the debug console. editor is the
    // editor kind's name; stackTrace the text of the failure's stack (currentStackTrace()). Never fails.
    static void record(const QString &editor, const std::exception_ptr &error, const QString &stackTrace,
        AppearanceReadStage stage);
    // The lines joined by a line break, newest last, or "无近期装扮读取错误".
    [[nodiscard]] static QString summary();
    [[nodiscard]] static QStringList lines();
    static void clear();

    // "[MembershipAppearance] stage=load editor=theme error=api_business http=404 code=40401 trace=... locations=...".
    [[nodiscard]] static QString line(const QString &editor, const std::exception_ptr &error,
        const QString &stackTrace, AppearanceReadStage stage);
    // "api_business", "missing_plugin", "state", "format", ...: the kind of the error.
    [[nodiscard]] static QString category(const std::exception_ptr &error);
    // Up to four "path:line:column" entries of the client's own source files, joined by ",", or "unavailable".
    [[nodiscard]] static QString locations(QStringView stackTrace);
};
