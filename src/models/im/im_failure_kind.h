#pragma once

// What a chat failure means for the caller.
enum class ImFailureKind {
    Transient, // a retry may succeed
    CredentialExpired, // a new IM session and a new login are needed
    Configuration, // the chat configuration is rejected; retrying cannot help
    AccountRejected, // this account may not use chat
    Unknown, // no service classification: a local check, an unknown outcome
};

// The kind of an SDK failure code; every code not listed by the service is transient.
[[nodiscard]] ImFailureKind imFailureKindOfSdkCode(long long code);
