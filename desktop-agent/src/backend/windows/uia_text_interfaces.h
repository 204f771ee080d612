#pragma once
// The two client interfaces of the text pattern, which the generated UI Automation headers only forward-declare:
// declared here under our own names with the platform's interface ids and method order. Only the methods up to the
// ones we call are spelled out; their place in the table is what matters.

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

namespace helvo::agent::win {

// IUIAutomationTextRange {A543CC6A-F4AE-494B-8239-C814481187A8}.
inline constexpr GUID iid_text_range = {0xA543CC6A, 0xF4AE, 0x494B, {0x82, 0x39, 0xC8, 0x14, 0x48, 0x11, 0x87, 0xA8}};
// IUIAutomationTextPattern {32EBA289-3583-42C9-9C59-3B6D9A1E9B6A}.
inline constexpr GUID iid_text_pattern = {0x32EBA289, 0x3583, 0x42C9, {0x9C, 0x59, 0x3B, 0x6D, 0x9A, 0x1E, 0x9B, 0x6A}};

struct UiaTextRange : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(UiaTextRange** clone) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(UiaTextRange* range, BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(int endpoint, UiaTextRange* other, int other_endpoint,
                                                       int* comparison) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(int attribute, VARIANT value, BOOL backward,
                                                    UiaTextRange** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case, UiaTextRange** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(int attribute, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IUnknown** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
};

struct UiaTextPattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(POINT point, UiaTextRange** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IUnknown* child, UiaTextRange** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(IUnknown** ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(IUnknown** ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(UiaTextRange** range) = 0;
};

}  // namespace helvo::agent::win
