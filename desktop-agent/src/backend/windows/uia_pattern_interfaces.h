#pragma once
// Control-pattern client interfaces that the generated UI Automation headers only forward-declare: declared here
// under our own names with the platform's interface ids and method order. Only the methods up to the ones we call
// are spelled out; their place in the table is what matters.

#include <windows.h>
#include <unknwn.h>

namespace helvo::agent::win {

// IUIAutomationInvokePattern {FB377FBE-8EA6-46D5-9C73-6499642D3059}.
inline constexpr GUID iid_invoke_pattern = {
    0xFB377FBE, 0x8EA6, 0x46D5, {0x9C, 0x73, 0x64, 0x99, 0x64, 0x2D, 0x30, 0x59}};
// IUIAutomationSelectionItemPattern {A8EFA66A-0FDA-421A-9194-38021F3578EA}.
inline constexpr GUID iid_selection_item_pattern = {
    0xA8EFA66A, 0x0FDA, 0x421A, {0x91, 0x94, 0x38, 0x02, 0x1F, 0x35, 0x78, 0xEA}};
// IUIAutomationExpandCollapsePattern {619BE086-1F4E-4EE4-BAFA-210128738730}.
inline constexpr GUID iid_expand_collapse_pattern = {
    0x619BE086, 0x1F4E, 0x4EE4, {0xBA, 0xFA, 0x21, 0x01, 0x28, 0x73, 0x87, 0x30}};
// IUIAutomationScrollItemPattern {B488300F-D015-4F19-9C29-BB595E3645EF}.
inline constexpr GUID iid_scroll_item_pattern = {
    0xB488300F, 0xD015, 0x4F19, {0x9C, 0x29, 0xBB, 0x59, 0x5E, 0x36, 0x45, 0xEF}};
// IUIAutomationScrollPattern {88F4D42A-E881-459D-A77C-73BBBB7E02DC}.
inline constexpr GUID iid_scroll_pattern = {
    0x88F4D42A, 0xE881, 0x459D, {0xA7, 0x7C, 0x73, 0xBB, 0xBB, 0x7E, 0x02, 0xDC}};

// Scroll amounts of the scroll pattern.
inline constexpr int scroll_amount_none = 2;
inline constexpr int scroll_amount_large_increment = 3;
// "Leave this direction as it is" for SetScrollPercent.
inline constexpr double scroll_percent_unchanged = -1.0;

struct UiaInvokePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

struct UiaSelectionItemPattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
};

struct UiaExpandCollapsePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
    virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
};

struct UiaScrollItemPattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView() = 0;
};

struct UiaScrollPattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Scroll(int horizontal, int vertical) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScrollPercent(double horizontal, double vertical) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHorizontalScrollPercent(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentVerticalScrollPercent(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHorizontalViewSize(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentVerticalViewSize(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHorizontallyScrollable(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentVerticallyScrollable(BOOL* value) = 0;
};

}  // namespace helvo::agent::win
