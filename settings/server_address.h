#pragma once

#include <QString>

namespace tessaro {

// Why an inference server's base URL cannot be used as typed.
enum class ServerAddressProblem {
    None,
    NotHttp,              // empty, unparsable, not http:// or https://, or without a host
    UnencryptedToNetwork, // plain http:// to a host that is not this computer, not allowed
};

// Plain http:// goes only to this computer (localhost, 127.0.0.0/8, ::1) unless the user allows
// unencrypted connections; https:// goes anywhere.
ServerAddressProblem checkServerAddress(const QString &baseUrl, bool allowUnencrypted);

// Whether `host` (as QUrl::host() gives it) names this computer.
bool isLoopbackHost(const QString &host);

} // namespace tessaro
