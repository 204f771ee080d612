#pragma once
// A private message bus (dbus-daemon with the session policy) and a stand-in for the login manager on it that
// answers Inhibit with one end of a pipe, so a test can see each request being made and given back.

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/process.h"

namespace helvo::test {

class PrivateBus {
public:
    PrivateBus() {
        ProcessSpec spec;
        spec.program = "dbus-daemon";
        spec.search_path = true;
        spec.args = {"--session", "--nofork", "--nopidfile", "--print-address=1"};
        spec.stderr_mode = StdioMode::null;
        auto child = Process::spawn(spec);
        if (!child) return;
        child_.emplace(std::move(*child));
        stdout_ = child_->take_stdout();
        LineReader reader(*stdout_);
        if (auto line = reader.next(); line && *line) address_ = **line;
    }
    ~PrivateBus() {
        if (child_) {
            (void)child_->kill();
            (void)child_->wait();
        }
    }
    const std::string& address() const { return address_; }

private:
    std::optional<Process> child_;
    std::optional<PipeEnd> stdout_;
    std::string address_;
};

class FakeLogin1 {
public:
    struct Call {
        std::string what, who, why, mode;
    };

    explicit FakeLogin1(const std::string& address) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (bus_) {
            static const char* xml =
                "<node><interface name='org.freedesktop.login1.Manager'><method name='Inhibit'>"
                "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                "<arg type='s' direction='in'/><arg type='h' direction='out'/></method></interface></node>";
            info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
            static const GDBusInterfaceVTable vtable = {&FakeLogin1::on_call, nullptr, nullptr, {}};
            g_dbus_connection_register_object(bus_, "/org/freedesktop/login1", info_->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
            GVariant* owned = g_dbus_connection_call_sync(
                bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.login1", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                5000, nullptr, nullptr);
            if (owned) g_variant_unref(owned);
        } else if (error) {
            g_error_free(error);
        }
        g_main_context_pop_thread_default(context_);
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }

    ~FakeLogin1() {
        g_main_loop_quit(loop_);
        thread_.join();
        if (bus_) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
        if (info_) g_dbus_node_info_unref(info_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        for (int fd : held_) ::close(fd);
    }

    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Requests whose descriptor is still open on the caller's side.
    int held() {
        std::lock_guard lock(mutex_);
        int open = 0;
        for (int fd : held_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) ++open;  // no hang-up yet
        }
        return open;
    }

private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer user) {
        auto* self = static_cast<FakeLogin1*>(user);
        if (g_strcmp0(method, "Inhibit") != 0) return;
        const gchar *what, *who, *why, *mode;
        g_variant_get(params, "(&s&s&s&s)", &what, &who, &why, &mode);
        int ends[2];
        if (::pipe(ends) != 0) return;
        {
            std::lock_guard lock(self->mutex_);
            self->calls_.push_back({what, who, why, mode});
            self->held_.push_back(ends[0]);
        }
        GUnixFDList* list = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
        g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), list);
        g_object_unref(list);
    }

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<int> held_;
};

}  // namespace helvo::test
