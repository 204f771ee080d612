#pragma once
// A drive step on the scripted backend and the virtual clock (drive_run.h) for fast steps, and small
// builders of the records fast steps and arrival waits read (elements with their paths, windows, tree reads).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "drive/outcomes.h"
#include "drive_run.h"
#include "scripted_backend.h"

namespace helvo::agent::fast_testing {

using namespace std::chrono_literals;

inline constexpr uint32_t target_pid = 910;

inline TopWindow top(std::string class_name, WindowKind kind = WindowKind::window, bool visible = true) {
    const PixelRect area = kind == WindowKind::dialog ? PixelRect{400, 300, 300, 200} : PixelRect{0, 0, 1280, 1024};
    return TopWindow{std::move(class_name), area, visible, kind};
}

inline ElementProps props(std::string ref, std::string control_type, std::string class_name, std::string name = {}) {
    ElementProps p;
    p.ref = std::move(ref);
    p.control_type = std::move(control_type);
    p.class_name = std::move(class_name);
    p.name = std::move(name);
    p.visible = true;
    p.enabled = true;
    return p;
}

inline UiNode node(ElementProps p, std::vector<UiNode> children = {}) {
    UiNode n{std::move(p), std::move(children)};
    n.props.child_count = n.children.size();
    return n;
}

// A window step (class only, with a handle) and an inner step.
inline EvidenceStep win(std::string class_name) { return EvidenceStep{std::move(class_name), std::nullopt, true}; }
inline EvidenceStep step(std::string class_name, std::string control_type, bool hwnd = false) {
    return EvidenceStep{std::move(class_name), std::move(control_type), hwnd};
}

struct FastRun : drive_testing::ScriptedRun {
    FastRun() : ScriptedRun(target_pid) {}
};

struct FastRunFixture : ::testing::Test, FastRun {};

}  // namespace helvo::agent::fast_testing
