// The sleep inhibitor of the login manager: Inhibit("sleep", app, reason, "block") on the system bus
// (DBUS_SYSTEM_BUS_ADDRESS is honoured by the bus lookup). The returned descriptor holds the inhibitor; closing it
// lets the system sleep again.

#include "platform/sleep_inhibit.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <string>

namespace helvo::platform {
namespace {

class InhibitorFd final : public KeepAwakeRequest {
public:
    explicit InhibitorFd(int fd) : fd_(fd) {}
    ~InhibitorFd() override {
        if (fd_ >= 0) ::close(fd_);
    }
    InhibitorFd(const InhibitorFd&) = delete;
    InhibitorFd& operator=(const InhibitorFd&) = delete;

private:
    int fd_;
};

std::string take_error(GError* error) {
    std::string text = error && error->message ? error->message : "unknown D-Bus error";
    if (error) g_error_free(error);
    return text;
}

}  // namespace

std::expected<std::unique_ptr<KeepAwakeRequest>, std::string> request_keep_awake(std::string_view reason) {
    GError* error = nullptr;
    // A connection of our own (not the process-wide shared one), closed when this call is done; the inhibitor lives
    // on in the descriptor.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!address) return std::unexpected(take_error(error));
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!bus) return std::unexpected(take_error(error));

    const std::string why(reason);
    const std::string who(keep_awake_app_name);
    GUnixFDList* fds = nullptr;
    GVariant* result = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "sleep", who.c_str(), why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &fds, nullptr, &error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    if (!result) {
        if (fds) g_object_unref(fds);
        return std::unexpected(take_error(error));
    }
    gint32 index = -1;
    g_variant_get(result, "(h)", &index);
    g_variant_unref(result);
    int fd = -1;
    if (fds && index >= 0) fd = g_unix_fd_list_get(fds, index, &error);
    if (fds) g_object_unref(fds);
    if (fd < 0) return std::unexpected(error ? take_error(error) : std::string("no inhibitor descriptor returned"));
    return std::make_unique<InhibitorFd>(fd);
}

}  // namespace helvo::platform
