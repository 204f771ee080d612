#include "backend/fake/fake_refs.h"

#include "common/time_math.h"

namespace helvo::agent::fake {

namespace {

constexpr std::string_view unknown_ref_text = "Eleman tanıtıcısı geçerli değil. Yeni bir anlık görüntü alın.";
constexpr std::string_view element_gone_text = "Eleman artık ekranda yok. Yeni bir anlık görüntü alın.";
constexpr std::string_view target_gone_text = "Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin.";

AgentError unknown_ref() { return AgentError::make(ErrorCode::UnknownRef, unknown_ref_text); }

}  // namespace

std::string fake_ref_text(NodeIndex index) {
    std::string text = "f";
    text += std::to_string(index);
    return text;
}

std::optional<NodeIndex> parse_fake_ref(std::string_view ref) {
    if (ref.empty() || ref.front() != 'f') return std::nullopt;
    ref.remove_prefix(1);
    if (!ref.empty() && ref.front() == '+') ref.remove_prefix(1);
    if (ref.empty()) return std::nullopt;
    NodeIndex value = 0;
    for (char c : ref) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, NodeIndex{10}, &value) ||
            __builtin_add_overflow(value, static_cast<NodeIndex>(c - '0'), &value)) {
            return std::nullopt;
        }
    }
    return value;
}

std::string FakeRefTable::issue(NodeIndex index, Instant now) {
    issued_.insert_or_assign(index, now);
    return fake_ref_text(index);
}

std::optional<Instant> FakeRefTable::issued_at(NodeIndex index) const {
    const auto found = issued_.find(index);
    if (found == issued_.end()) return std::nullopt;
    return found->second;
}

void FakeRefTable::restore(NodeIndex index, std::optional<Instant> issued) {
    if (issued) {
        issued_.insert_or_assign(index, *issued);
    } else {
        issued_.erase(index);
    }
}

void FakeRefTable::forget() { issued_.clear(); }

std::chrono::milliseconds FakeRefTable::age(NodeIndex index, Instant now, std::chrono::milliseconds extra_age) const {
    const auto issued = issued_at(index);
    const std::uint64_t since = issued ? time_math::ms_between(*issued, now) : 0;
    return time_math::from_ms(time_math::add_ms(since, time_math::to_ms(extra_age)));
}

std::expected<NodeIndex, AgentError> FakeRefTable::lookup(const FakeWorld& world, std::uint32_t pid,
                                                          std::string_view ref) const {
    const auto index = parse_fake_ref(ref);
    if (!index || !issued_.contains(*index)) return std::unexpected(unknown_ref());
    if (*index >= world.nodes.size() || world.nodes[*index].pid != pid) return std::unexpected(unknown_ref());
    if (world.nodes[*index].removed) return std::unexpected(element_gone_error());
    return *index;
}

AgentError element_gone_error() { return AgentError::make(ErrorCode::ElementGone, element_gone_text); }

std::expected<void, AgentError> check_live_process(const FakeWorld& world, std::uint32_t pid) {
    const FakeProcess* process = find_process(world, pid);
    if (!process || !process->alive) return std::unexpected(AgentError::make(ErrorCode::TargetGone, target_gone_text));
    return {};
}

std::expected<NodeIndex, AgentError> require_live_process(const FakeWorld& world, const FakeRefTable& refs,
                                                          std::uint32_t pid, std::string_view ref) {
    if (auto alive = check_live_process(world, pid); !alive) return std::unexpected(alive.error());
    return refs.lookup(world, pid, ref);
}

}  // namespace helvo::agent::fake
