// Snapshot building and name disclosure: which text of an element leaves the agent under which context and
// profile, window-fraction bounds, and how a tree read becomes a snapshot.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "present/disclosure.h"
#include "present/snapshot.h"

namespace helvo::agent {
namespace {

using Json = nlohmann::json;

CompiledProfile profile_of(const std::string& text) {
    auto result = read_app_profile(Json{{"appProfile", Json::parse(text)}});
    EXPECT_TRUE(result && *result) << text << (result ? "" : result.error().message);
    if (!result || !*result) return compile_empty_profile();
    return std::move(**result);
}

// A hospital application's profile with every widening the disclosure rules read.
const CompiledProfile& clinic_profile() {
    static const CompiledProfile profile = profile_of(R"({
        "patientFieldClasses": ["THastaAdi"],
        "knownTitles": ["HBYS - Poliklinik"],
        "titlePatterns": ["(?<show>[^|]+) \\| Hasta .*", "Rapor \\d+"],
        "safeClasses": ["TStatusPane", "TInfoText"],
        "safeNamePatterns": ["Toplam: \\d+"],
        "treeNameMaxDepth": 2,
        "ignoredClasses": ["TAdPanel"],
        "readNames": [{"form": "TRandevuForm", "container": "TAjanda", "dates": true},
                      {"form": "TRandevuForm", "container": "TNotlar", "dates": false}]
    })");
    return profile;
}

ElementProps el(std::string control_type, std::string class_name = "", std::string name = "") {
    ElementProps e;
    static int next = 0;
    e.ref = "f" + std::to_string(++next);
    e.control_type = std::move(control_type);
    e.class_name = std::move(class_name);
    e.name = std::move(name);
    e.enabled = true;
    e.visible = true;
    return e;
}

ElementProps with_value(ElementProps e, std::string value) {
    e.value = std::move(value);
    return e;
}
ElementProps with_id(ElementProps e, std::string id) {
    e.automation_id = std::move(id);
    return e;
}
ElementProps with_level(ElementProps e, uint32_t level) {
    e.legacy_kind = LegacyKind::number;
    e.level = level;
    return e;
}

NameContext ctx(bool in_grid = false, bool in_combo = false, bool in_patient = false, bool readable = false,
                uint32_t tree_depth = 0) {
    NameContext c;
    c.in_grid = in_grid;
    c.in_combo_box = in_combo;
    c.in_patient_field = in_patient;
    c.in_readable_container = readable;
    c.tree_item_depth = tree_depth;
    return c;
}

const std::optional<std::string> none;
std::optional<std::string> text(std::string s) { return s; }

struct DisclosureCase {
    const char* what;
    ElementProps element;
    NameContext parent;
    bool read_mode;
    std::optional<std::string> name, shape, automation_id;
};

TEST(Disclosure, DecisionTable) {
    const DisclosureCase cases[] = {
        // Combo boxes: only list items, only in read mode, never in a patient field, dates left to the run mask.
        {"list item in a combo, read mode", el("ListItem", "", "Kardiyoloji"), ctx(false, true), true,
         text("Kardiyoloji"), none, none},
        {"list item date in a combo", el("ListItem", "", "12.03.2024"), ctx(false, true), true, text("[sayı:8]"), none,
         none},
        {"list item in a combo, screen read", el("ListItem", "", "Kardiyoloji"), ctx(false, true), false, none, none,
         none},
        {"list item in a combo in a patient field", el("ListItem", "", "Ayşe"), ctx(false, true, true), true, none,
         none, none},
        {"empty list item in a combo", el("ListItem"), ctx(false, true), true, none, none, none},
        {"button in a combo never shows its id", with_id(el("Button", "", "Aç"), "btnOpen"), ctx(false, true), true,
         none, none, none},
        // Structure stays readable, through the filter.
        {"button", with_id(el("Button", "TButton", "Kaydet"), "btnSave"), ctx(), true, text("Kaydet"), none,
         text("btnSave")},
        {"button with an 8-digit number", el("Button", "TButton", "Onay 12345678"), ctx(), true, text("Onay [sayı:8]"),
         none, none},
        {"button with an identity number", el("Button", "TButton", "Hasta 10000000146"), ctx(), true,
         text("Hasta [TC]"), none, none},
        {"header item inside a grid", el("HeaderItem", "", "Ad Soyad"), ctx(true), true, text("Ad Soyad"), none, none},
        {"button inside a grid is data", with_id(el("Button", "", "Seç"), "btnPick"), ctx(true), true, none,
         text("[metin, 3 kr]"), none},
        // Values are shapes.
        {"edit with a date", with_value(el("Edit", "TEdit", "Doğum"), "12.03.2024"), ctx(), true, none, text("[tarih]"),
         none},
        {"empty edit", el("Edit", "TEdit"), ctx(), true, none, text("[boş]"), none},
        {"empty edit in a patient field", el("Edit", "TEdit"), ctx(false, false, true), true, none, none, none},
        {"data item in a grid", el("DataItem", "", "Ayşe Yılmaz"), ctx(true), true, none, text("[metin, 11 kr]"), none},
        {"text cell in a grid", el("Text", "", "Mehmet Öz"), ctx(true), true, none, text("[metin, 9 kr]"), none},
        // Patient fields and everything inside them: a plain shape, never the name.
        {"patient field class", el("Pane", "THastaAdi", "Ali Can"), ctx(), true, none, text("[metin, 7 kr, 0 sayı]"),
         none},
        {"text inside a patient field", el("Text", "TInfoText", "Ali Can"), ctx(false, false, true), true, none,
         text("[metin, 7 kr, 0 sayı]"), none},
        {"known title inside a patient field", el("Window", "", "HBYS - Poliklinik"), ctx(false, false, true), true,
         none, text("[metin, 17 kr, 0 sayı]"), none},
        // Titles.
        {"known title", el("Window", "TForm", "HBYS - Poliklinik"), ctx(), true, text("HBYS - Poliklinik"), none, none},
        {"title pattern with show", el("Window", "TForm", "Muayene | Hasta Ayşe Yılmaz"), ctx(), true,
         text("Muayene […]"), none, none},
        {"title pattern without show", el("TitleBar", "", "Rapor 42"), ctx(), true, text("[bilinen başlık]"), none,
         none},
        {"other title through the filter", el("Window", "TForm", "Hasta 10000000146 Kabul"), ctx(), true,
         text("Hasta [TC] Kabul"), none, none},
        {"title dates masked in a readable container", el("Window", "", "Ajanda 12.03.2024"),
         ctx(false, false, false, true), true, text("Ajanda [tarih]"), none, none},
        // Value classes: shaped unless a safe name pattern shows the name.
        {"value class", el("Pane", "TcxLabel", "Ali"), ctx(), true, none, text("[metin, 3 kr]"), none},
        {"value class with a safe name", with_id(el("Pane", "TcxLabel", "Toplam: 12"), "lblTotal"), ctx(), true,
         text("Toplam: 12"), none, none},
        // Tree items by depth.
        {"tree item within the depth", el("TreeItem", "", "Dahiliye"), ctx(false, false, false, false, 1), true,
         text("Dahiliye"), none, none},
        {"tree item below two tree items", el("TreeItem", "", "Ayşe Yılmaz"), ctx(false, false, false, false, 2), true,
         none, text("[metin, 11 kr, 0 sayı]"), none},
        {"tree item whose own level is deep", with_level(el("TreeItem", "", "Ayşe"), 2), ctx(), true, none,
         text("[metin, 4 kr, 0 sayı]"), none},
        // Safe classes never show a static label; safe names do.
        {"safe class pane", el("Pane", "TStatusPane", "Hazır"), ctx(), true, text("Hazır"), none, none},
        {"safe class text", el("Text", "TInfoText", "Ali Can"), ctx(), true, none, text("[metin, 7 kr, 0 sayı]"), none},
        {"text with a safe name", el("Text", "TInfoText", "Toplam: 7"), ctx(), true, text("Toplam: 7"), none, none},
        {"plain text", with_id(el("Text", "", "Ayşe"), "lblName"), ctx(), true, none, text("[metin, 4 kr, 0 sayı]"),
         none},
        // Readable containers show dates; elsewhere they are masked.
        {"date in a readable container", el("Pane", "TStatusPane", "Randevu 12.03.2024"),
         ctx(false, false, false, true), true, text("Randevu [sayı:8]"), none, none},
        {"date outside a readable container", el("Pane", "TStatusPane", "Randevu 12.03.2024"), ctx(), true,
         text("Randevu [tarih]"), none, none},
        // Automation ids: plain identifiers only, and only beside a shown (or absent) name.
        {"nameless button shows its id", with_id(el("Button"), "btnSave"), ctx(), true, none, none, text("btnSave")},
        {"id of digits", with_id(el("Button", "", "Kaydet"), "12345"), ctx(), true, text("Kaydet"), none, none},
        {"id ending in an 8-digit run", with_id(el("Button", "", "Kaydet"), "btn12345678"), ctx(), true, text("Kaydet"),
         none, none},
        {"id with a hyphen", with_id(el("Button", "", "Kaydet"), "btn-save"), ctx(), true, text("Kaydet"), none, none},
        {"id of a value class", with_id(el("Button", "TEditButton"), "btnEdit"), ctx(), true, none, text("[boş]"),
         none},
    };
    for (const auto& c : cases) {
        const Disclosure got = disclose_element(SnapshotOptions{clinic_profile(), c.read_mode}, c.element, c.parent);
        EXPECT_EQ(got.name, c.name) << c.what;
        EXPECT_EQ(got.name_shape, c.shape) << c.what;
        EXPECT_EQ(got.automation_id, c.automation_id) << c.what;
        EXPECT_FALSE(got.name && got.name_shape) << c.what;
    }
}

TEST(Disclosure, TreeDepthLimitIsTheProfiles) {
    const ElementProps item = el("TreeItem", "", "Ayşe Yılmaz");
    const NameContext two_deep = ctx(false, false, false, false, 2);
    const CompiledProfile deeper = profile_of(R"({"treeNameMaxDepth": 3})");
    const CompiledProfile unlimited = compile_empty_profile();
    EXPECT_EQ(disclose_element(SnapshotOptions{deeper, true}, item, two_deep).name, text("Ayşe Yılmaz"));
    EXPECT_EQ(disclose_element(SnapshotOptions{unlimited, true}, item, two_deep).name, text("Ayşe Yılmaz"));
    const CompiledProfile none_deep = profile_of(R"({"treeNameMaxDepth": 0})");
    EXPECT_EQ(disclose_element(SnapshotOptions{none_deep, true}, item, ctx()).name_shape,
              text("[metin, 11 kr, 0 sayı]"));
}

TEST(Disclosure, APatternThatHitsItsLimitsShowsNothing) {
    // A title pattern and a safe name pattern that backtrack past the match limit on a long name.
    const CompiledProfile slow = profile_of(R"({"titlePatterns": ["(?<show>(a|aa)+)b"],
                                                "safeNamePatterns": ["(x|xx)+y"]})");
    // The subjects hold the pattern's required last letter, so the engine cannot rule them out without trying.
    const std::string long_a = std::string(200, 'a') + "bc";
    const Disclosure title = disclose_element(SnapshotOptions{slow, true}, el("Window", "", long_a), ctx());
    EXPECT_EQ(title.name, text(std::string(80, 'a') + "…"));  // no pattern matched: the title through the filter
    const Disclosure label =
        disclose_element(SnapshotOptions{slow, true}, el("Text", "", std::string(200, 'x') + "yz"), ctx());
    EXPECT_FALSE(label.name);
    EXPECT_EQ(label.name_shape, text("[metin, 202 kr, 0 sayı]"));
}

TEST(NameContexts, StepsAndReadMasks) {
    const CompiledProfile& profile = clinic_profile();
    const SnapshotOptions read{profile, true};
    const SnapshotOptions screen{profile, false};
    auto through = [](const SnapshotOptions& options, std::vector<ElementProps> chain) {
        NameContext c;
        for (const auto& e : chain) c = node_context(options, c, e);
        return c;
    };
    EXPECT_TRUE(step_context({}, "List", "").in_grid);
    EXPECT_TRUE(step_context({}, "Pane", "TcxGRIDSite").in_grid);
    EXPECT_FALSE(step_context({}, "Tree", "TTree").in_grid);
    EXPECT_EQ(step_context(step_context({}, "TreeItem", ""), "TreeItem", "").tree_item_depth, 2u);
    EXPECT_TRUE(step_context({}, "ComboBox", "").in_combo_box);

    // The container counts only inside its form, only for rules with dates, only in read mode.
    EXPECT_TRUE(
        through(read, {el("Window", "TRandevuForm"), el("Pane", "X"), el("Pane", "TAjanda")}).in_readable_container);
    EXPECT_FALSE(through(screen, {el("Window", "TRandevuForm"), el("Pane", "TAjanda")}).in_readable_container);
    EXPECT_FALSE(through(read, {el("Window", "TOther"), el("Pane", "TAjanda")}).in_readable_container);
    EXPECT_FALSE(through(read, {el("Window", "TRandevuForm"), el("Pane", "TNotlar")}).in_readable_container);
    EXPECT_EQ(through(read, {el("Window", "TRandevuForm")}).read_mask, 1u);
    EXPECT_TRUE(through(read, {el("Pane", "THastaAdi")}).in_patient_field);
}

TEST(Bounds, WindowFractionsTable) {
    struct Case {
        const char* what;
        std::optional<PixelRect> element, window;
        std::optional<Bounds> expected;
    };
    const Case cases[] = {
        {"top-left quarter", PixelRect{0, 0, 250, 125}, PixelRect{0, 0, 1000, 500}, Bounds{0, 0, 0.25, 0.25}},
        {"window not at the origin", PixelRect{150, 100, 500, 250}, PixelRect{100, 50, 1000, 500},
         Bounds{0.05, 0.1, 0.5, 0.5}},
        {"no window", PixelRect{0, 0, 250, 125}, std::nullopt, std::nullopt},
        {"no element bounds", std::nullopt, PixelRect{0, 0, 1000, 500}, std::nullopt},
        {"window of width 0", PixelRect{0, 0, 10, 10}, PixelRect{0, 0, 0, 500}, std::nullopt},
        {"window of height 0", PixelRect{0, 0, 10, 10}, PixelRect{0, 0, 500, 0}, std::nullopt},
        {"outside the window, not clamped", PixelRect{-100, 600, 2000, 50}, PixelRect{0, 0, 1000, 500},
         Bounds{-0.1, 1.2, 2.0, 0.1}},
        // Half a thousandth rounds away from zero on both sides.
        {"halves away from zero", PixelRect{1, -1, 3, 1}, PixelRect{0, 0, 2000, 2000},
         Bounds{0.001, -0.001, 0.002, 0.001}},
        {"a 1 x 1 window", PixelRect{1, 0, 1, 1}, PixelRect{0, 0, 1, 1}, Bounds{1, 0, 1, 1}},
        {"extreme coordinates", PixelRect{INT32_MAX, INT32_MIN, 1, 1}, PixelRect{INT32_MIN, INT32_MAX, 1, 1},
         Bounds{4294967295.0, -4294967295.0, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(window_fraction_bounds(c.element, c.window), c.expected) << c.what;
}

UiNode node(ElementProps props, std::vector<UiNode> children = {}) {
    if (props.child_count == 0) props.child_count = children.size();
    return UiNode{std::move(props), std::move(children)};
}

// The names of a written tree, depth first: "name", "~shape" or "-" when neither.
void collect(const ElementNode& n, std::vector<std::string>& out) {
    out.push_back(n.info.name ? *n.info.name : n.info.name_shape ? "~" + *n.info.name_shape : "-");
    for (const auto& c : n.children) collect(c, out);
}
std::vector<std::string> names_of(const Snapshot& s) {
    std::vector<std::string> out;
    collect(s.root, out);
    return out;
}

TEST(BuildSnapshot, IgnoredClassesCombosAndCounts) {
    ElementProps reported_three = el("Pane", "TPanel", "Boş Panel");
    reported_three.child_count = 3;
    std::vector<UiNode> items;
    for (int i = 0; i < 10; ++i) items.push_back(node(el("ListItem", "", "Seçenek " + std::to_string(i))));
    // Two more list items sit under an ignored panel inside the combo: they are counted all the same.
    items.push_back(node(el("Pane", "TAdPanel"), {node(el("ListItem", "", "a")), node(el("ListItem", "", "b"))}));

    TreeRead read;
    read.window_bounds = PixelRect{0, 0, 1000, 500};
    read.root = node(el("Window", "TForm", "HBYS - Poliklinik"),
                     {node(el("Button", "TButton", "Kaydet")),
                      node(el("Pane", "TAdPanel", "Reklam"), {node(el("Button", "", "Tıkla"))}), node(reported_three),
                      node(el("ComboBox", "TCombo", "Kardiyoloji"), std::move(items)),
                      node(el("ComboBox", "TCombo", "Seçiniz")), node(el("Button", "TButton", "Kapat"))});
    read.truncated = true;

    const Snapshot snap = build_snapshot(SnapshotOptions{clinic_profile(), true}, read);
    // 1 window + 5 children + 10 list items of the combo (its ignored panel is left out with its items).
    EXPECT_EQ(snap.node_count, 16u);
    EXPECT_TRUE(snap.truncated);
    std::vector<std::string> expected = {"HBYS - Poliklinik", "Kaydet", "~[metin, 9 kr, 0 sayı]",
                                         "~[seçim, 12 seçenek]"};
    for (int i = 0; i < 10; ++i) expected.push_back("Seçenek " + std::to_string(i));
    expected.insert(expected.end(), {"~[metin, 7 kr]", "Kapat"});
    EXPECT_EQ(names_of(snap), expected);

    const ElementNode& pane = snap.root.children[1];
    EXPECT_TRUE(pane.children.empty());
    EXPECT_FALSE(pane.is_end_node());
    EXPECT_TRUE(snap.root.children[0].is_end_node());
    EXPECT_EQ(snap.root.children[0].info.bounds, std::nullopt);  // the fixture nodes carry no bounds

    // The combo box's own record: its shape wins over whatever the rules decided, its id is not shown.
    const ElementNode& combo = snap.root.children[2];
    EXPECT_FALSE(combo.info.name);
    EXPECT_FALSE(combo.info.automation_id);
}

TEST(BuildSnapshot, AncestorsOfTheReadRootCountFirst) {
    TreeRead read;
    read.ancestors = {{"Window", "TForm"}, {"Pane", "THastaAdi"}, {"TreeItem", ""}};
    read.root = node(el("Pane", "TStatusPane", "Ali Can"), {node(el("Button", "", "Sil"))});
    const Snapshot snap = build_snapshot(SnapshotOptions{clinic_profile(), true}, read);
    EXPECT_EQ(names_of(snap), (std::vector<std::string>{"~[metin, 7 kr, 0 sayı]", "~[metin, 3 kr, 0 sayı]"}));

    // A combo box ancestor: nothing inside shows, not even in read mode, except list items.
    read.ancestors = {{"Window", "TForm"}, {"ComboBox", "TCombo"}};
    read.root = node(el("List", "", "Liste"), {node(el("ListItem", "", "Dahiliye"))});
    EXPECT_EQ(names_of(build_snapshot(SnapshotOptions{clinic_profile(), true}, read)),
              (std::vector<std::string>{"-", "Dahiliye"}));
    EXPECT_EQ(names_of(build_snapshot(SnapshotOptions{clinic_profile(), false}, read)),
              (std::vector<std::string>{"-", "-"}));
}

TEST(BuildSnapshot, ReadableContainersOnlyInReadMode) {
    TreeRead read;
    read.root = node(el("Window", "TRandevuForm", "Randevu"),
                     {node(el("Pane", "TAjanda", "Ajanda"), {node(el("Pane", "TStatusPane", "Gün 12.03.2024"))})});
    EXPECT_EQ(names_of(build_snapshot(SnapshotOptions{clinic_profile(), true}, read)).back(), "Gün [sayı:8]");
    EXPECT_EQ(names_of(build_snapshot(SnapshotOptions{clinic_profile(), false}, read)).back(), "Gün [tarih]");
}

TEST(BuildSnapshot, ComboInAPatientFieldKeepsItsPlainShape) {
    TreeRead read;
    read.root =
        node(el("Pane", "THastaAdi", "Hasta"),
             {node(el("ComboBox", "", "Ayşe"), {node(el("ListItem", "", "Ayşe")), node(el("ListItem", "", "Ali"))})});
    EXPECT_EQ(names_of(build_snapshot(SnapshotOptions{clinic_profile(), true}, read)),
              (std::vector<std::string>{"~[metin, 5 kr, 0 sayı]", "~[metin, 4 kr, 0 sayı]", "-", "-"}));
}

TEST(ElementChains, InfosFollowTheChainsContext) {
    ElementProps window = el("Window", "TForm", "HBYS - Poliklinik");
    window.bounds = PixelRect{100, 100, 1000, 500};
    ElementProps combo = el("ComboBox", "TCombo", "Dahiliye");
    ElementProps item = el("ListItem", "", "Dahiliye");
    item.bounds = PixelRect{600, 350, 100, 50};

    const auto infos = to_element_infos(SnapshotOptions{clinic_profile(), true}, {window, combo, item});
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].name, text("HBYS - Poliklinik"));
    EXPECT_EQ(infos[1].name_shape, text("[metin, 8 kr]"));  // a chain has no list items to count
    EXPECT_EQ(infos[2].name, text("Dahiliye"));             // inside the combo box, read mode
    EXPECT_EQ(infos[2].bounds, (Bounds{0.5, 0.5, 0.1, 0.1}));
    EXPECT_EQ(infos[1].bounds, std::nullopt);

    // Screen reads never show the choices.
    EXPECT_FALSE(to_element_infos(SnapshotOptions{clinic_profile(), false}, {window, combo, item})[2].name);

    const auto last = element_and_path(SnapshotOptions{clinic_profile(), true}, {window, combo, item});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->first, infos[2]);
    EXPECT_EQ(last->second, (std::vector<AncestorStep>{{"Window", "TForm"}, {"ComboBox", "TCombo"}}));
    EXPECT_FALSE(element_and_path(SnapshotOptions{clinic_profile(), true}, {}));
    EXPECT_TRUE(to_element_infos(SnapshotOptions{clinic_profile(), true}, {}).empty());
}

}  // namespace
}  // namespace helvo::agent
