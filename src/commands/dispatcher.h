#pragma once
// The command dispatcher: every named call of the page reaches its command here, by exact name, with its
// arguments read by key and kind, and is answered exactly once.

#include <memory>
#include <span>
#include <string_view>

#include "app_state.h"
#include "commands/context.h"
#include "commands/user_rule.h"
#include "invoke_call.h"

namespace helvo::commands {

enum class CommandMode { sync, task };

struct CommandEntry {
    std::string_view name;
    CommandMode mode;
    std::span<const ArgSpec> args;  // in reading order
    bool takes_state;               // AppState is read first
    CommandBody body;               // never null; the table's own check keeps every body distinct
    // Whose the command acts for, checked once its arguments are read (user_rule.h). A row that does not say acts
    // for the served user alone.
    UserRule user = {};
};

// The 106 commands of the page.
std::span<const CommandEntry> command_table();

// Exact, case-sensitive byte match; nothing trimmed or normalised. Allocates nothing.
const CommandEntry* find_command(std::string_view name);

// Runs the command the call names. False when the name is no command: the call is then left untouched for the
// host, which rejects it with "Command {name} not found". True when the call has been answered (synchronous
// command, argument error) or will be answered by its task on the shared task pool.
// Threading: may be called from any thread; synchronous commands run on the calling thread.
bool invoke_handler(std::shared_ptr<AppState> state, InvokeCall&& call);

// Runs one entry's arm on the call: a synchronous command here and now, a task on the shared pool. invoke_handler
// uses it for the table's entries; tests use it with entries of their own.
void invoke_entry(const CommandEntry& entry, std::shared_ptr<AppState> state, InvokeCall call);

// invoke_handler plus the host's rejections: arguments nested deeper than the messages' depth limit ("recursion limit
// exceeded") and unknown names. The window host and helvo-bridge use it alike.
void dispatch_call(std::shared_ptr<AppState> state, InvokeCall call);

// The managed state, or the argument error a command answers when none is registered.
std::expected<AppState*, std::string> app_state_arg(std::string_view cmd, AppState* state);

// The answer of a command whose service the managed state does not hold (a start-up that left it out).
inline constexpr std::string_view kNotAvailablePrefix = "Bu komut henüz kullanılamıyor: ";

// The program's credential store; none without the managed state or before one is set up.
inline services::keys::CredentialStore* store_of(CommandContext& ctx) {
    return ctx.state ? ctx.state->credential_store.get() : nullptr;
}
// The answer of a command whose part of the program is missing from this build's start-up.
inline CommandOutcome service_missing(CommandContext& ctx) {
    return fail_message(std::string(kNotAvailablePrefix) + std::string(ctx.cmd));
}
// The same answer for a command that needs the credential store when there is none.
inline CommandOutcome store_missing(CommandContext& ctx) { return service_missing(ctx); }

}  // namespace helvo::commands
