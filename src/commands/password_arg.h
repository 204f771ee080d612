#pragma once
// A password argument moved out of the call's arguments, so that this is its only copy; wiped when done.

#include <string>
#include <string_view>

#include "commands/args.h"
#include "services/keys/crypto.h"

namespace helvo::commands {

class PasswordArg {
public:
    // Takes the argument `key` (a text, or for optional arguments absent or null: then present() is false).
    explicit PasswordArg(Args& args, std::string_view key = "password") {
        nlohmann::json value = args.take(key);
        if (!value.is_string()) return;
        auto& text = value.get_ref<std::string&>();
        text_ = text;
        present_ = true;
        services::keys::wipe(text);
    }
    ~PasswordArg() { services::keys::wipe(text_); }
    PasswordArg(const PasswordArg&) = delete;
    PasswordArg& operator=(const PasswordArg&) = delete;

    bool present() const { return present_; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    bool present_ = false;
};

}  // namespace helvo::commands
