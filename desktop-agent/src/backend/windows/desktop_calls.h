#pragma once
// The process and window operations of the Windows backend as free functions: they need no UI Automation client,
// so the backend forwards to them and a plain Win32 program can call them too. No Windows header here.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "backend/windows/logic/window_walks.h"

namespace helvo::agent::win {

// Every process of a Toolhelp snapshot, in snapshot order.
std::expected<std::vector<ProcessEntry>, AgentError> list_processes();
bool process_alive(std::uint32_t pid);
std::expected<TargetIntegrity, AgentError> process_integrity(std::uint32_t pid);
IntegrityLevel own_integrity();

// The window calls of this desktop.
std::unique_ptr<WindowSource> make_desktop_windows();

std::vector<TopWindow> process_windows(std::uint32_t pid);
std::expected<std::vector<std::string>, AgentError> mdi_child_classes(std::uint32_t pid, std::uint64_t index);

}  // namespace helvo::agent::win
