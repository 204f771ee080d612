#pragma once
// The 3000-element fake form the agent benches read: labels, buttons, tabs and grid headers (shown through the
// filter), edits and grid cells (shaped), names mixed as a hospital application shows them.

#include <memory>
#include <stdexcept>
#include <string>

#include "core/element.h"
#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"
#include "common/json.h"
#include "requests/fields.h"
#include "core/profile.h"

namespace bench_form {

using namespace helvo::agent;
using namespace helvo::agent::fake;

inline constexpr std::uint32_t pid = 1;

// Names of the kind a hospital application shows: plain labels, dates, identity and file numbers, long texts.
inline std::string name_for(int i) {
    switch (i % 6) {
        case 0: return "Hasta Kabul";
        case 1: return "Randevu " + std::to_string(1 + i % 28) + ".03.2024 14:30";
        case 2: return "TC 10000000146 - Ayşe Demir";
        case 3: return "Protokol No: " + std::to_string(100000 + i);
        case 4: return "Tahlil sonuçları\tHemoglobin 13,5 g/dL\r\nLökosit 7.200";
        default:
            return "Açıklama: hasta " + std::to_string(i % 90) +
                   " yaşında, 12 Mart 2023 tarihinde başvurdu, "
                   "kontrol randevusu verildi ve ilaçları düzenlendi.";
    }
}

inline std::string quoted(const std::string& text) {
    std::string out;
    helvo::json::append_string_literal(out, text);
    return out;
}

inline std::string rect(int left, int top, int width, int height) {
    return "[" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
           std::to_string(height) + "]";
}

inline std::string element(const std::string& control_type, const std::string& class_name, const std::string& name,
                           const std::string& bounds, const std::string& extra = "") {
    return R"({"controlType":")" + control_type + R"(","className":")" + class_name + R"(","name":)" + quoted(name) +
           R"(,"bounds":)" + bounds + extra + "}";
}

// A form: a toolbar of 20 buttons, 10 tabs, 20 groups of 30 labels and 30 edits, and a grid with 10 header items
// and 158 rows of 10 cells. 3003 elements with the window.
inline std::string form_fixture() {
    int n = 0;
    std::string children;
    auto add = [&](const std::string& item) {
        if (!children.empty() && children.back() != '[') children += ",";
        children += item;
    };
    std::string toolbar = R"({"controlType":"ToolBar","className":"TToolBar","name":"Araçlar","children":[)";
    for (int i = 0; i < 20; ++i)
        toolbar += (i ? "," : "") + element("Button", "TButton", name_for(n++), rect(i * 60, 0, 60, 24),
                                            R"(,"patterns":["Invoke"],"hasHwnd":true)");
    children = "[" + toolbar + "]}";
    std::string tabs = R"({"controlType":"Tab","className":"TPageControl","name":"Sayfalar","children":[)";
    for (int i = 0; i < 10; ++i)
        tabs += (i ? "," : "") +
                element("TabItem", "", name_for(n++), rect(i * 100, 30, 100, 20), R"(,"patterns":["SelectionItem"])");
    add(tabs + "]}");
    for (int g = 0; g < 20; ++g) {
        std::string group = R"({"controlType":"Pane","className":"TGroupPanel","children":[)";
        for (int i = 0; i < 30; ++i) {
            const int top = 60 + g * 10 + i;
            group +=
                (i ? "," : "") + element("Text", "TLabel2", "Alan " + std::to_string(i) + ":", rect(10, top, 90, 18));
            group += "," + element("Edit", "TFieldBox", "Alan " + std::to_string(i), rect(100, top, 200, 18),
                                   R"(,"value":)" + quoted(name_for(n++)) + R"(,"patterns":["Value"])");
        }
        add(group + "]}");
    }
    std::string grid =
        R"({"controlType":"DataGrid","className":"TcxGrid","name":"Liste","patterns":["Grid"],"children":[)";
    grid += R"({"controlType":"Header","className":"","name":"","children":[)";
    for (int i = 0; i < 10; ++i)
        grid += (i ? "," : "") + element("HeaderItem", "", name_for(n++), rect(i * 100, 300, 100, 20));
    grid += "]}";
    for (int r = 0; r < 158; ++r) {
        grid += "," + element("DataItem", "", name_for(n++), rect(0, 320 + r, 1000, 20), R"(,"children":[)");
        grid.pop_back();  // reopen the item for its cells
        for (int c = 0; c < 10; ++c)
            grid += (c ? "," : "") + element("Text", "", name_for(n++), rect(c * 100, 320 + r, 100, 20));
        grid += "]}";
    }
    add(grid + "]}");
    return R"({"processes":[{"pid":1,"name":"hbys.exe","windows":[{"controlType":"Window","className":"TForm",)"
           R"("name":"HBYS - Poliklinik","bounds":[0,0,1280,800],"children":)" +
           children + "]}]}]}";
}

inline CompiledProfile form_profile() {
    auto profile = read_app_profile(nlohmann::json::parse(
        R"({"appProfile":{"knownTitles":["HBYS - Poliklinik"],"safeNamePatterns":["Alan \\d+:"]}})"));
    return profile && *profile ? std::move(**profile) : compile_empty_profile();
}

struct Form {
    std::unique_ptr<Backend> backend;
    std::shared_ptr<FakeBackendFactory> factory;
    CompiledProfile profile = form_profile();
    static constexpr TreeLimits limits{20000, 40, false, false};
};

inline Form& form() {
    static Form f = [] {
        Form made;
        auto fixture = read_fixture_text(form_fixture());
        if (!fixture) throw std::runtime_error(fixture.error());
        made.factory = std::make_shared<FakeBackendFactory>(make_shared_fake_world(std::move(*fixture)));
        made.backend = std::move(*made.factory->create_backend());
        return made;
    }();
    return f;
}

inline TreeRead read_form() {
    auto read = form().backend->read_tree(pid, ForegroundScope{}, Form::limits);
    if (!read) throw std::runtime_error(read.error().message);
    return std::move(*read);
}

}  // namespace bench_form
