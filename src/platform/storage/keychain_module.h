#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The credential service as the keychain module gives it: a library of ours beside the executable, loaded on the
// first secure-store operation (loadKeychainModule), so that a start that never reads a secret loads neither
// QtKeychain nor what it links. The module is built with this header and the same compiler as the client.
namespace keychain_module {

// Raised with every change of this header's types, so that a module left from another build is refused.
inline constexpr int kInterfaceVersion = 1;
// The module's one exported function: KeychainModule *marovaneKeychainModule(int interfaceVersion), null when the
// version is not its own.
inline constexpr char kEntryName[] = "marovaneKeychainModule";

enum class Operation { read, write, remove };

// QKeychain::Error as the secure store tells its errors apart.
enum class Outcome { done, notFound, unavailable, denied, failed };

struct Result {
    Outcome outcome = Outcome::failed;
    // The value a read found.
    QString text;
    // The service's own words on a failure.
    QString error;
};

class KeychainModule {
public:
    // Runs one operation on the entry key under service (text is the value a write stores). finished is called
    // once, on the calling thread, from its event loop or, when the service fails at once, before run returns.
    virtual void run(Operation operation, const QString &service, const QString &key, const QString &text,
        std::function<void(Result)> finished) = 0;

protected:
    ~KeychainModule() = default;
};

// The module, loaded on the first call and kept loaded for good: from beside the executable, else from the build
// tree (the tests). Null when it cannot be had, with the reason in error; later calls give the same answer.
[[nodiscard]] KeychainModule *loadKeychainModule(QString *error = nullptr);
// The module from the first of folders that has a usable one, loaded for good; null with the reasons in error.
[[nodiscard]] KeychainModule *loadKeychainModuleFrom(const QStringList &folders, QString *error = nullptr);

} // namespace keychain_module
