#include "backend/windows/uia_elements.h"

#include <oleauto.h>

#include "backend/windows/logic/errors.h"
#include "backend/windows/uia_text_interfaces.h"

namespace helvo::agent::win {

namespace {

constexpr HRESULT fail_without_object = E_FAIL;

IUIAutomationElement* raw(const ElementHandle& element) { return static_cast<IUIAutomationElement*>(element.get()); }

// A handle that releases the element's reference when its last copy goes.
ElementHandle hold(ComPtr<IUIAutomationElement> element) {
    return ElementHandle(std::shared_ptr<void>(element.detach(), [](void* p) {
        if (p) static_cast<IUIAutomationElement*>(p)->Release();
    }));
}

AgentError uia_error(HRESULT hr) { return map_uia_error(static_cast<std::uint32_t>(hr)); }

// An element-finding call: its failure, and a success without an element, are errors.
std::expected<ElementHandle, AgentError> found(HRESULT hr, ComPtr<IUIAutomationElement> element) {
    if (FAILED(hr)) return std::unexpected(uia_error(hr));
    if (!element) return std::unexpected(uia_error(fail_without_object));
    return hold(std::move(element));
}

// A walk step: a failure and the end both give none.
std::optional<ElementHandle> step(HRESULT hr, ComPtr<IUIAutomationElement> element) {
    if (FAILED(hr) || !element) return std::nullopt;
    return hold(std::move(element));
}

std::vector<ElementHandle> array_elements(IUIAutomationElementArray* array) {
    std::vector<ElementHandle> elements;
    int length = 0;
    if (!array || FAILED(array->get_Length(&length))) return elements;
    for (int i = 0; i < length; ++i) {
        ComPtr<IUIAutomationElement> element;
        if (SUCCEEDED(array->GetElement(i, element.put())) && element) elements.push_back(hold(std::move(element)));
    }
    return elements;
}

std::vector<ElementHandle> cached_children_of(IUIAutomationElement* element) {
    ComPtr<IUIAutomationElementArray> array;
    if (FAILED(element->GetCachedChildren(array.put()))) return {};
    return array_elements(array.get());
}

std::optional<std::string> text_of(HRESULT hr, const Bstr& text) {
    if (FAILED(hr)) return std::nullopt;
    return text.utf8();
}

// A cached property converted to the wanted VARIANT type the way the platform converts; none when it is empty or
// does not convert.
bool cached_as(IUIAutomationElement* element, PROPERTYID id, VARTYPE type, Variant& out) {
    Variant value;
    if (FAILED(element->GetCachedPropertyValue(id, value.put())) || value.type() == VT_EMPTY) return false;
    return SUCCEEDED(VariantChangeType(out.put(), value.get(), 0, type));
}

std::optional<std::string> cached_text(IUIAutomationElement* element, PROPERTYID id) {
    Variant text;
    if (!cached_as(element, id, VT_BSTR, text)) return std::nullopt;
    BSTR value = text.get()->bstrVal;
    if (!value) return std::string();
    return utf8::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(value), SysStringLen(value)));
}

std::optional<std::int64_t> cached_number(IUIAutomationElement* element, PROPERTYID id) {
    Variant number;
    if (!cached_as(element, id, VT_I8, number)) return std::nullopt;
    return number.get()->llVal;
}

}  // namespace

const std::vector<PROPERTYID>& full_property_set() {
    static const std::vector<PROPERTYID> properties = [] {
        std::vector<PROPERTYID> ids = {UIA_NamePropertyId,
                                       UIA_ClassNamePropertyId,
                                       UIA_ControlTypePropertyId,
                                       UIA_AutomationIdPropertyId,
                                       UIA_IsEnabledPropertyId,
                                       UIA_IsOffscreenPropertyId,
                                       UIA_BoundingRectanglePropertyId,
                                       UIA_NativeWindowHandlePropertyId,
                                       UIA_ProcessIdPropertyId,
                                       UIA_ValueValuePropertyId};
        for (const PatternEntry& pattern : pattern_table) ids.push_back(pattern.availability_property);
        return ids;
    }();
    return properties;
}

const std::vector<PROPERTYID>& subtree_extra_properties() {
    static const std::vector<PROPERTYID> properties = {
        UIA_ProviderDescriptionPropertyId, UIA_LegacyIAccessibleRolePropertyId, UIA_LegacyIAccessibleStatePropertyId,
        UIA_LegacyIAccessibleValuePropertyId};
    return properties;
}

// The pattern table's ids are the platform's.
static_assert(pattern_table[0].availability_property == UIA_IsInvokePatternAvailablePropertyId);
static_assert(pattern_table[1].availability_property == UIA_IsValuePatternAvailablePropertyId);
static_assert(pattern_table[2].availability_property == UIA_IsTextPatternAvailablePropertyId);
static_assert(pattern_table[5].availability_property == UIA_IsExpandCollapsePatternAvailablePropertyId);
static_assert(pattern_table[16].availability_property == UIA_IsLegacyIAccessiblePatternAvailablePropertyId);

// ---- one element's properties ----

std::optional<RawRect> UiaProperties::bounding_rectangle() {
    RECT r{};
    if (FAILED(element_->get_CachedBoundingRectangle(&r))) return std::nullopt;
    return RawRect{r.left, r.top, r.right, r.bottom};
}

std::optional<std::uint64_t> UiaProperties::native_window_handle() {
    UIA_HWND window = nullptr;
    if (FAILED(element_->get_CachedNativeWindowHandle(&window))) return std::nullopt;
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
}

bool UiaProperties::cached_flag(std::int32_t property_id) {
    Variant flag;
    if (!cached_as(element_, property_id, VT_BOOL, flag)) return false;
    return flag.get()->boolVal != VARIANT_FALSE;
}

std::optional<std::string> UiaProperties::class_name() {
    Bstr text;
    return text_of(element_->get_CachedClassName(text.put()), text);
}

std::optional<std::int32_t> UiaProperties::control_type() {
    CONTROLTYPEID id = 0;
    if (FAILED(element_->get_CachedControlType(&id))) return std::nullopt;
    return id;
}

std::optional<std::string> UiaProperties::name() {
    Bstr text;
    return text_of(element_->get_CachedName(text.put()), text);
}

std::optional<std::string> UiaProperties::automation_id() {
    Bstr text;
    return text_of(element_->get_CachedAutomationId(text.put()), text);
}

std::optional<bool> UiaProperties::is_enabled() {
    BOOL flag = FALSE;
    if (FAILED(element_->get_CachedIsEnabled(&flag))) return std::nullopt;
    return flag != FALSE;
}

std::optional<bool> UiaProperties::is_offscreen() {
    BOOL flag = FALSE;
    if (FAILED(element_->get_CachedIsOffscreen(&flag))) return std::nullopt;
    return flag != FALSE;
}

std::optional<std::string> UiaProperties::value_text() { return cached_text(element_, UIA_ValueValuePropertyId); }

std::optional<std::string> UiaProperties::document_text(int limit) {
    ComPtr<IUnknown> pattern;
    if (FAILED(element_->GetCurrentPattern(UIA_TextPatternId, pattern.put())) || !pattern) return std::nullopt;
    ComPtr<UiaTextPattern> text_pattern;
    if (FAILED(pattern->QueryInterface(iid_text_pattern, text_pattern.put_void())) || !text_pattern)
        return std::nullopt;
    ComPtr<UiaTextRange> range;
    if (FAILED(text_pattern->get_DocumentRange(range.put())) || !range) return std::nullopt;
    Bstr text;
    return text_of(range->GetText(limit, text.put()), text);
}

std::optional<std::string> UiaProperties::live_provider_description() {
    Bstr text;
    return text_of(element_->get_CurrentProviderDescription(text.put()), text);
}

IUIAutomationLegacyIAccessiblePattern* UiaProperties::legacy_pattern() {
    if (!legacy_asked_) {
        legacy_asked_ = true;
        ComPtr<IUnknown> pattern;
        if (SUCCEEDED(element_->GetCurrentPattern(UIA_LegacyIAccessiblePatternId, pattern.put())) && pattern)
            pattern->QueryInterface(IID_IUIAutomationLegacyIAccessiblePattern, legacy_.put_void());
    }
    return legacy_.get();
}

std::optional<std::int32_t> UiaProperties::live_legacy_role() {
    auto* pattern = legacy_pattern();
    DWORD role = 0;
    if (!pattern || FAILED(pattern->get_CurrentRole(&role))) return std::nullopt;
    return static_cast<std::int32_t>(role);
}

std::optional<std::uint32_t> UiaProperties::live_legacy_state() {
    auto* pattern = legacy_pattern();
    DWORD state = 0;
    if (!pattern || FAILED(pattern->get_CurrentState(&state))) return std::nullopt;
    return state;
}

std::optional<std::string> UiaProperties::live_legacy_value() {
    auto* pattern = legacy_pattern();
    if (!pattern) return std::nullopt;
    Bstr text;
    return text_of(pattern->get_CurrentValue(text.put()), text);
}

std::optional<std::string> UiaProperties::cached_provider_description() {
    return cached_text(element_, UIA_ProviderDescriptionPropertyId);
}

std::optional<std::int32_t> UiaProperties::cached_legacy_role() {
    auto role = cached_number(element_, UIA_LegacyIAccessibleRolePropertyId);
    if (!role) return std::nullopt;
    return static_cast<std::int32_t>(*role);
}

std::optional<std::uint32_t> UiaProperties::cached_legacy_state() {
    auto state = cached_number(element_, UIA_LegacyIAccessibleStatePropertyId);
    if (!state) return std::nullopt;
    return static_cast<std::uint32_t>(*state);
}

std::optional<std::string> UiaProperties::cached_legacy_value() {
    return cached_text(element_, UIA_LegacyIAccessibleValuePropertyId);
}

// ---- the element source ----

ElementProps UiaElements::props(const ElementHandle& element, LegacyRead legacy) {
    UiaProperties properties(raw(element));
    return read_element_props(properties, legacy);
}

std::optional<std::uint32_t> UiaElements::cached_pid(const ElementHandle& element) {
    int pid = 0;
    if (FAILED(raw(element)->get_CachedProcessId(&pid))) return std::nullopt;
    return static_cast<std::uint32_t>(pid);
}

std::optional<std::int32_t> UiaElements::cached_control_type(const ElementHandle& element) {
    return UiaProperties(raw(element)).control_type();
}

std::optional<std::string> UiaElements::cached_class_name(const ElementHandle& element) {
    return UiaProperties(raw(element)).class_name();
}

WindowHandle UiaElements::cached_window_handle(const ElementHandle& element) {
    return UiaProperties(raw(element)).native_window_handle().value_or(0);
}

std::expected<ElementHandle, AgentError> UiaElements::refresh(const ElementHandle& element) {
    ComPtr<IUIAutomationElement> updated;
    HRESULT hr = raw(element)->BuildUpdatedCache(client_.element_request.get(), updated.put());
    return found(hr, std::move(updated));
}

std::expected<ElementHandle, AgentError> UiaElements::from_window(WindowHandle window) {
    ComPtr<IUIAutomationElement> element;
    HRESULT hr = client_.automation->ElementFromHandleBuildCache(
        reinterpret_cast<UIA_HWND>(static_cast<std::uintptr_t>(window)), client_.element_request.get(), element.put());
    return found(hr, std::move(element));
}

std::expected<ElementHandle, AgentError> UiaElements::focused() {
    ComPtr<IUIAutomationElement> element;
    HRESULT hr = client_.automation->GetFocusedElementBuildCache(client_.element_request.get(), element.put());
    return found(hr, std::move(element));
}

std::expected<ElementHandle, AgentError> UiaElements::at_point(std::int32_t x, std::int32_t y) {
    ComPtr<IUIAutomationElement> element;
    HRESULT hr =
        client_.automation->ElementFromPointBuildCache(POINT{x, y}, client_.element_request.get(), element.put());
    return found(hr, std::move(element));
}

std::expected<std::vector<ElementHandle>, AgentError> UiaElements::children(const ElementHandle& element) {
    ComPtr<IUIAutomationElement> updated;
    HRESULT hr = raw(element)->BuildUpdatedCache(client_.children_request.get(), updated.put());
    if (FAILED(hr)) return std::unexpected(uia_error(hr));
    if (!updated) return std::unexpected(uia_error(fail_without_object));
    return cached_children_of(updated.get());
}

std::vector<std::optional<std::uint32_t>> UiaElements::child_pids(const ElementHandle& element) {
    std::vector<std::optional<std::uint32_t>> pids;
    ComPtr<IUIAutomationElement> updated;
    if (FAILED(raw(element)->BuildUpdatedCache(client_.children_pid_request.get(), updated.put())) || !updated)
        return pids;
    for (const ElementHandle& child : cached_children_of(updated.get())) pids.push_back(cached_pid(child));
    return pids;
}

std::optional<ElementHandle> UiaElements::first_child(const ElementHandle& element) {
    ComPtr<IUIAutomationElement> child;
    HRESULT hr =
        client_.walker->GetFirstChildElementBuildCache(raw(element), client_.element_request.get(), child.put());
    return step(hr, std::move(child));
}

std::optional<ElementHandle> UiaElements::next_sibling(const ElementHandle& element) {
    ComPtr<IUIAutomationElement> sibling;
    HRESULT hr =
        client_.walker->GetNextSiblingElementBuildCache(raw(element), client_.element_request.get(), sibling.put());
    return step(hr, std::move(sibling));
}

std::expected<ElementHandle, AgentError> UiaElements::with_subtree(const ElementHandle& element) {
    ComPtr<IUIAutomationElement> updated;
    HRESULT hr = raw(element)->BuildUpdatedCache(client_.subtree_request.get(), updated.put());
    return found(hr, std::move(updated));
}

std::vector<ElementHandle> UiaElements::cached_children(const ElementHandle& element) {
    return cached_children_of(raw(element));
}

std::optional<ElementHandle> UiaElements::parent(const ElementHandle& element) {
    ComPtr<IUIAutomationElement> parent;
    HRESULT hr = client_.walker->GetParentElementBuildCache(raw(element), client_.element_request.get(), parent.put());
    return step(hr, std::move(parent));
}

std::expected<ElementHandle, AgentError> UiaElements::parent_or_error(const ElementHandle& element) {
    ComPtr<IUIAutomationElement> parent;
    HRESULT hr = client_.walker->GetParentElementBuildCache(raw(element), client_.element_request.get(), parent.put());
    return found(hr, std::move(parent));
}

std::optional<bool> UiaElements::is_desktop(const ElementHandle& element) {
    BOOL same = FALSE;
    if (FAILED(client_.automation->CompareElements(raw(element), client_.root.get(), &same))) return std::nullopt;
    return same != FALSE;
}

}  // namespace helvo::agent::win
