#include "backend/windows/logic/ref_table.h"

#include <utility>

#include "backend/windows/logic/errors.h"
#include "core/logging.h"

namespace helvo::agent::win {

namespace {

constexpr std::string_view refs_log_target = "helvo_desktop_agent::backend::windows";

}  // namespace

RefTable::RefTable(std::shared_ptr<RefCounter> counter, std::function<RefClock::time_point()> now)
    : counter_(counter ? std::move(counter) : std::make_shared<RefCounter>()), now_(std::move(now)) {}

std::string RefTable::issue(std::uint32_t pid, ElementHandle element) {
    if (entries_.size() >= capacity) {
        log_warn(refs_log_target, "tanıtıcı tablosu doldu ({}), boşaltılıyor", capacity);
        entries_.clear();
    }
    std::string text = "w" + std::to_string(counter_->next());
    entries_.insert_or_assign(text, Entry{std::move(element), pid, now_()});
    return text;
}

std::expected<ElementHandle, AgentError> RefTable::lookup(std::uint32_t pid, std::string_view ref) const {
    auto it = entries_.find(std::string(ref));
    if (it == entries_.end() || it->second.pid != pid) return std::unexpected(unknown_ref_error());
    return it->second.element;
}

std::optional<RefClock::duration> RefTable::age(std::uint32_t pid, std::string_view ref) const {
    auto it = entries_.find(std::string(ref));
    if (it == entries_.end() || it->second.pid != pid) return std::nullopt;
    const RefClock::time_point now = now_();
    if (now < it->second.issued_at) return RefClock::duration::zero();
    return now - it->second.issued_at;
}

void RefTable::forget() { entries_.clear(); }

}  // namespace helvo::agent::win
