#pragma once
// A drive step over a small fake desktop built from fixture text, with a clock that moves only when the step
// sleeps: box handling, screen reads and steps are checked against the fake backend's real behaviour (references,
// patterns, reactions) without waiting.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"
#include "drive/outcomes.h"
#include "core/protocol.h"
#include "drive_run.h"

namespace helvo::agent::drive_fake {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr uint32_t pid = 100;

// Keeps every line written through the job's writer.
class LineSink final : public ByteSink {
public:
    explicit LineSink(std::shared_ptr<std::vector<std::string>> lines) : lines_(std::move(lines)) {}
    bool write_all(std::string_view bytes) override {
        pending_.append(bytes);
        for (std::size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            lines_->push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
        return true;
    }
    bool flush() override { return true; }

private:
    std::shared_ptr<std::vector<std::string>> lines_;
    std::string pending_;
};

// {"controlType", "className", "name", ...} of a fixture node; `extra` adds or replaces members.
inline json node(std::string control_type, std::string class_name, std::string name, json extra = json::object()) {
    json n = {
        {"controlType", std::move(control_type)}, {"className", std::move(class_name)}, {"name", std::move(name)}};
    for (auto& [key, value] : extra.items()) n[key] = value;
    return n;
}

// The target's main window: a large window of class "TAnaForm".
inline json main_window(json children = json::array()) {
    return node(
        "Window", "TAnaForm", "Ana",
        {{"windowKind", "window"}, {"bounds", {0, 0, 1280, 1024}}, {"tag", "main"}, {"children", std::move(children)}});
}

// A small dialog box of `class_name` in front of the main window.
inline json box_window(std::string class_name, json children, std::string tag = "box") {
    return node("Window", std::move(class_name), "Uyarı",
                {{"windowKind", "dialog"},
                 {"bounds", {500, 400, 300, 160}},
                 {"tag", std::move(tag)},
                 {"children", std::move(children)}});
}

// A button that can be invoked; `tag` names it for reactions.
inline json button(std::string name, std::string tag, json extra = json::object()) {
    json b = node("Button", "Button", std::move(name),
                  {{"patterns", {"Invoke"}}, {"tag", std::move(tag)}, {"bounds", {600, 500, 80, 24}}});
    for (auto& [key, value] : extra.items()) b[key] = value;
    return b;
}

inline json fixture(json windows, json reactions = json::array()) {
    return {{"ownIntegrity", "medium"},
            {"foregroundPid", pid},
            {"processes", {{{"pid", pid}, {"name", "hbys.exe"}, {"windows", std::move(windows)}}}},
            {"reactions", std::move(reactions)}};
}

// Closes the window `tag` when `on` happens.
inline json close_on(std::string on, std::string tag) {
    return {{"on", std::move(on)}, {"repeat", true}, {"effects", {{{"do", "close"}, {"tag", std::move(tag)}}}}};
}

struct FakeDrive : drive_testing::VirtualClock {
    std::shared_ptr<fake::SharedFakeWorld> world;
    std::unique_ptr<fake::FakeBackend> backend;
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    StepRun run;

    explicit FakeDrive(const json& fixture_json) {
        auto fixture = fake::read_fixture_text(fixture_json.dump());
        EXPECT_TRUE(fixture.has_value()) << (fixture ? "" : fixture.error());
        world = fake::make_shared_fake_world(fixture.value_or(fake::Fixture{}));
        backend = std::make_unique<fake::FakeBackend>(world);
        DriveEnv env;
        env.pid = pid;
        env.drive = std::make_shared<DriveControl>();
        env.writer = MessageWriter(std::make_unique<LineSink>(lines));
        run = step_run(*backend, std::move(env));
    }

    // The fake backend's call log ("invoke:okButton", ...).
    std::vector<std::string> calls() {
        std::lock_guard lock(world->mutex);
        return world->world.call_log;
    }

    // Changes the live element with this tag.
    void with_node(std::string_view tag, const std::function<void(fake::FixtureNode&)>& change) {
        std::lock_guard lock(world->mutex);
        auto index = fake::find_node_by_tag(world->world.nodes, tag);
        ASSERT_TRUE(index.has_value()) << tag;
        change(world->world.nodes[*index].element);
    }

    // The events written so far, as parsed lines.
    std::vector<json> events() {
        std::vector<json> out;
        for (const std::string& line : *lines) out.push_back(json::parse(line));
        return out;
    }
};

}  // namespace helvo::agent::drive_fake
