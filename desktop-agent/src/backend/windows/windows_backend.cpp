#include "backend/windows/windows_backend.h"

#include <windows.h>
#include <objbase.h>
#include <uiautomationclient.h>

#include "backend/platform_backend.h"
#include "backend/windows/keep_awake.h"
#include "backend/windows/desktop_calls.h"
#include "backend/windows/drive/clipboard.h"
#include "backend/windows/drive/element_actions.h"
#include "backend/windows/drive/input.h"
#include "backend/windows/logic/errors.h"
#include "backend/windows/logic/tree_reads.h"
#include "backend/windows/uia_elements.h"
#include "backend/windows/windows_events.h"
#include "core/logging.h"

namespace helvo::agent::win {

namespace {

constexpr std::string_view backend_log_target = "helvo_desktop_agent::backend::windows";
constexpr DWORD connection_timeout_ms = 2000;
constexpr DWORD transaction_timeout_ms = 4000;

AgentError uia_error(HRESULT hr) { return map_uia_error(static_cast<std::uint32_t>(hr)); }

// The worker thread's membership of the multithreaded apartment, left when the backend goes (after every COM
// object it held).
class ComApartment {
public:
    ComApartment() = default;
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (joined_) CoUninitialize();
    }
    HRESULT join() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        joined_ = SUCCEEDED(hr);  // S_FALSE too: every successful call is paired
        return hr;
    }

private:
    bool joined_ = false;
};

std::expected<ComPtr<IUIAutomationCacheRequest>, AgentError> make_cache_request(
    IUIAutomation* automation, IUIAutomationCondition* filter, const std::vector<PROPERTYID>& properties,
    ::TreeScope scope, bool elements) {
    ComPtr<IUIAutomationCacheRequest> request;
    HRESULT hr = automation->CreateCacheRequest(request.put());
    if (SUCCEEDED(hr) && !request) hr = E_FAIL;
    for (PROPERTYID id : properties) {
        if (FAILED(hr)) break;
        hr = request->AddProperty(id);
    }
    if (SUCCEEDED(hr) && !elements) hr = request->put_AutomationElementMode(AutomationElementMode_None);
    if (SUCCEEDED(hr)) hr = request->put_TreeFilter(filter);
    if (SUCCEEDED(hr)) hr = request->put_TreeScope(scope);
    if (FAILED(hr)) return std::unexpected(uia_error(hr));
    return request;
}

std::expected<UiaClient, AgentError> make_client() {
    UiaClient client;
    HRESULT hr =
        CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_ALL, IID_IUIAutomation, client.automation.put_void());
    if (SUCCEEDED(hr) && !client.automation) hr = E_FAIL;
    if (FAILED(hr)) return std::unexpected(uia_error(hr));

    // Bounds for one call inside UI Automation; older systems lack them and go without.
    ComPtr<IUIAutomation2> timeouts;
    if (SUCCEEDED(client.automation->QueryInterface(IID_IUIAutomation2, timeouts.put_void())) && timeouts) {
        (void)timeouts->put_ConnectionTimeout(connection_timeout_ms);
        (void)timeouts->put_TransactionTimeout(transaction_timeout_ms);
    }

    ComPtr<IUIAutomationCondition> everything;
    hr = client.automation->CreateTrueCondition(everything.put());
    if (SUCCEEDED(hr)) hr = client.automation->get_RawViewWalker(client.walker.put());
    if (SUCCEEDED(hr)) hr = client.automation->GetRootElement(client.root.put());
    if (SUCCEEDED(hr) && (!everything || !client.walker || !client.root)) hr = E_FAIL;
    if (FAILED(hr)) return std::unexpected(uia_error(hr));

    IUIAutomation* automation = client.automation.get();
    auto element = make_cache_request(automation, everything.get(), full_property_set(), TreeScope_Element, true);
    if (!element) return std::unexpected(element.error());
    auto children = make_cache_request(automation, everything.get(), full_property_set(), TreeScope_Children, true);
    if (!children) return std::unexpected(children.error());
    auto children_pids =
        make_cache_request(automation, everything.get(), {UIA_ProcessIdPropertyId}, TreeScope_Children, false);
    if (!children_pids) return std::unexpected(children_pids.error());
    std::vector<PROPERTYID> subtree_properties = full_property_set();
    subtree_properties.insert(subtree_properties.end(), subtree_extra_properties().begin(),
                              subtree_extra_properties().end());
    auto subtree = make_cache_request(automation, everything.get(), subtree_properties, TreeScope_SubTree, true);
    if (!subtree) return std::unexpected(subtree.error());

    client.element_request = std::move(*element);
    client.children_request = std::move(*children);
    client.children_pid_request = std::move(*children_pids);
    client.subtree_request = std::move(*subtree);
    return client;
}

// One worker thread's backend. The members go in reverse order: the references and the client before the
// apartment is left.
class WindowsBackend final : public Backend {
public:
    WindowsBackend(std::unique_ptr<ComApartment> apartment, UiaClient client, std::shared_ptr<RefCounter> counter)
        : apartment_(std::move(apartment)),
          client_(std::move(client)),
          elements_(client_),
          windows_(make_desktop_windows()),
          refs_(std::move(counter)) {}

    std::string backend_name() override { return "windows"; }
    std::expected<std::vector<ProcessEntry>, AgentError> list_processes() override { return win::list_processes(); }
    bool process_alive(std::uint32_t pid) override { return win::process_alive(pid); }
    std::expected<TargetIntegrity, AgentError> process_integrity(std::uint32_t pid) override {
        return win::process_integrity(pid);
    }
    IntegrityLevel own_integrity() override { return win::own_integrity(); }
    std::expected<std::vector<TopWindow>, AgentError> process_windows(std::uint32_t pid) override {
        return win::process_windows(*windows_, pid);
    }
    std::expected<TreeRead, AgentError> read_tree(std::uint32_t pid, const TreeScope& scope,
                                                  const TreeLimits& limits) override {
        UiaDesktop d = desktop();
        return win::read_tree(d, pid, scope, limits);
    }
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> read_focus_chain(std::uint32_t pid) override {
        UiaDesktop d = desktop();
        return win::read_focus_chain(d, pid);
    }
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> element_at_point(std::uint32_t pid,
                                                                                         std::int32_t x,
                                                                                         std::int32_t y) override {
        UiaDesktop d = desktop();
        return win::element_at_point(d, pid, x, y);
    }
    std::expected<std::optional<std::vector<ElementProps>>, AgentError> element_for_window(
        std::uint32_t pid, std::uint64_t window_handle) override {
        UiaDesktop d = desktop();
        return win::element_for_window(d, pid, window_handle);
    }
    std::expected<std::vector<std::string>, AgentError> element_patterns(std::uint32_t pid,
                                                                         std::string_view ref) override {
        UiaDesktop d = desktop();
        return win::element_patterns(d, pid, ref);
    }
    std::expected<std::vector<MessageProbeResult>, AgentError> probe_window_message(
        std::uint32_t pid, std::string_view ref, const std::vector<ProbeMessage>& messages) override {
        return actions().probe_window_message(pid, ref, messages);
    }
    bool clipboard_history_enabled() override { return win::clipboard_history_enabled(); }
    std::expected<ClipboardReading, AgentError> read_clipboard_shape(std::uint32_t pid) override {
        return clipboard_.read_shape(pid);
    }
    void forget_refs() override { refs_.forget(); }
    std::expected<bool, AgentError> foreground_in_target(std::uint32_t pid) override {
        return win::foreground_in_target(*windows_, pid);
    }
    std::expected<std::optional<FocusSummary>, AgentError> focused_element_summary(std::uint32_t pid) override {
        UiaDesktop d = desktop();
        return win::focused_element_summary(d, pid);
    }
    std::expected<std::vector<std::string>, AgentError> mdi_child_classes(std::uint32_t pid,
                                                                          std::uint64_t index) override {
        return win::mdi_child_classes(*windows_, pid, index);
    }
    std::expected<std::vector<TreeRead>, AgentError> read_tree_by_path(std::uint32_t pid,
                                                                       const std::vector<EvidenceStep>& path,
                                                                       const TreeLimits& limits) override {
        UiaDesktop d = desktop();
        return win::read_tree_by_path(d, pid, path, limits);
    }
    std::expected<ElementWithPath, AgentError> element_with_path(std::uint32_t pid, std::string_view ref) override {
        UiaDesktop d = desktop();
        return win::element_with_path(d, pid, ref);
    }

    std::expected<void, AgentError> act_by_pattern(std::uint32_t pid, std::string_view ref,
                                                   const PatternAction& action) override {
        return actions().act_by_pattern(pid, ref, action);
    }
    std::expected<void, AgentError> bring_into_view(std::uint32_t pid, std::string_view ref) override {
        return actions().bring_into_view(pid, ref);
    }
    std::expected<void, AgentError> close_window(std::uint32_t pid, std::string_view ref) override {
        return actions().close_window(pid, ref);
    }
    std::expected<void, AgentError> post_click(std::uint32_t pid, std::string_view ref) override {
        return actions().post_click(pid, ref);
    }
    std::expected<void, AgentError> post_click_at(std::uint32_t pid, std::string_view ref, ClickKind kind,
                                                  std::optional<OffsetPx> offset) override {
        return actions().post_click_at(pid, ref, kind, offset);
    }
    std::expected<bool, AgentError> point_hits_target(std::uint32_t pid, std::string_view ref,
                                                      std::optional<OffsetPx> offset) override {
        return actions().point_hits_target(pid, ref, offset);
    }
    std::expected<void, AgentError> send_mouse_click(std::uint32_t pid, std::string_view ref, ClickKind kind,
                                                     std::optional<OffsetPx> offset) override {
        return actions().send_mouse_click(input_, pid, ref, kind, offset);
    }
    std::expected<void, AgentError> post_set_text(std::uint32_t pid, std::string_view ref,
                                                  std::string_view text) override {
        return actions().post_set_text(pid, ref, text);
    }
    std::expected<std::optional<std::string>, AgentError> read_value_pattern(std::uint32_t pid,
                                                                             std::string_view ref) override {
        return actions().read_value_pattern(pid, ref);
    }
    std::expected<std::string, AgentError> send_get_text(std::uint32_t pid, std::string_view ref) override {
        return actions().send_get_text(pid, ref);
    }
    std::expected<KeyboardFocus, AgentError> keyboard_focus_in_target(std::uint32_t pid,
                                                                      std::string_view ref) override {
        return actions().keyboard_focus_in_target(pid, ref);
    }
    std::expected<void, AgentError> set_focus(std::uint32_t pid, std::string_view ref) override {
        return actions().set_focus(pid, ref);
    }
    std::expected<void, AgentError> send_key(const KeyStroke& key) override { return send_key_inputs(input_, key); }
    std::expected<void, AgentError> set_input_watch(bool on) override { return input_.set(on); }
    bool user_input_seen() override { return input_.user_input_seen(); }
    std::expected<std::uint32_t, AgentError> backup_clipboard() override { return clipboard_.backup(); }
    std::uint32_t clipboard_sequence() override { return clipboard_.sequence(); }
    std::expected<void, AgentError> send_copy_message(std::uint32_t pid, std::string_view ref) override {
        return actions().send_copy_message(pid, ref);
    }
    std::expected<ClipboardText, AgentError> read_clipboard_text(std::uint32_t pid) override {
        return clipboard_.read_text(pid);
    }
    std::expected<bool, AgentError> restore_clipboard(std::uint32_t expected_sequence, std::uint32_t pid) override {
        return clipboard_.restore(expected_sequence, pid);
    }
    void discard_clipboard_backup() override { clipboard_.discard(); }

private:
    UiaDesktop desktop() { return UiaDesktop{elements_, *windows_, refs_}; }
    ElementActions actions() { return ElementActions(desktop(), client_); }

    std::unique_ptr<ComApartment> apartment_;
    UiaClient client_;
    UiaElements elements_;
    std::unique_ptr<WindowSource> windows_;
    RefTable refs_;
    WindowsClipboard clipboard_;
    InputWatch input_;  // stopped first when the backend goes
};

class WindowsBackendFactory final : public BackendFactory {
public:
    std::expected<std::unique_ptr<Backend>, AgentError> create_backend() override {
        auto apartment = std::make_unique<ComApartment>();
        const HRESULT joined = apartment->join();
        if (FAILED(joined)) return std::unexpected(uia_error(joined));
        auto client = make_client();
        if (!client) return std::unexpected(client.error());
        log_info(backend_log_target, "UIA arka ucu kuruldu");
        return std::make_unique<WindowsBackend>(std::move(apartment), std::move(*client), counter_);
    }
    PlatformInfo describe_platform() override { return PlatformInfo{capability_list(), "windows"}; }
    std::shared_ptr<EventSource> event_source() override { return events_; }
    std::shared_ptr<KeepAwake> keep_awake() override { return make_windows_keep_awake(); }

private:
    std::shared_ptr<RefCounter> counter_ = std::make_shared<RefCounter>();
    std::shared_ptr<EventSource> events_ = make_windows_event_source();
};

}  // namespace

std::shared_ptr<BackendFactory> make_windows_backend_factory() { return std::make_shared<WindowsBackendFactory>(); }

}  // namespace helvo::agent::win

namespace helvo::agent {

std::shared_ptr<BackendFactory> make_platform_backend_factory() { return win::make_windows_backend_factory(); }

}  // namespace helvo::agent
