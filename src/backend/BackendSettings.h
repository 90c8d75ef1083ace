#pragma once

#include <QString>

// Values the backend client would otherwise carry built in. Each is a key of the standard user defaults whose
// default is our chosen value; a stored value that has the wrong form is ignored with a log line naming the
// key. The values themselves are never logged.
class BackendSettings {
public:
    // Sent as "client_uuid" with every operation and the last path component of the address look-up: a
    // lower-case UUID text ("VELTRANO_CLIENT_UUID").
    static QString clientIdentifier();
    // The REST host used when neither the override nor the looked-up host is set: a host or host:port
    // ("VELTRANO_DEFAULT_BACKEND_HOST").
    static QString defaultBackendHost();
    // The salt of the account password derivation: 15 ASCII letters ("VELTRANO_PASSWORD_SALT").
    static QString passwordSalt();
    // The account secret stored beside the account in the keychain: 3 lower-case letters
    // ("VELTRANO_ACCOUNT_SECRET").
    static QString accountSecret();
    // NetworkConfiguration's development and live VPN servers (dotted IPv4), its backend host name and the
    // address that marks the development backend ("VELTRANO_DEV_VPN_SERVER", "VELTRANO_LIVE_VPN_SERVER",
    // "VELTRANO_BACKEND_HOST_NAME", "VELTRANO_DEV_BACKEND_ADDRESS").
    static QString devVpnServer();
    static QString liveVpnServer();
    static QString backendHostName();
    static QString devBackendAddress();
};
