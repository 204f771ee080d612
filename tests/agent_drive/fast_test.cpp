// Fast driving's pieces on the scripted backend: recorded paths against actual ones, the `at` test of the window
// layout, and finding a target by reference (every stale-reference reason, in its order) and by window path.

#include "drive/fast.h"

#include <gtest/gtest.h>

#include "drive/resolve.h"
#include "fast_fixture.h"

namespace helvo::agent::fast_tests {

using namespace fast_testing;
using nlohmann::json;

using Steps = std::vector<EvidenceStep>;

TEST(FastPaths, StepsEqualComparesClassesAndTheActualControlTypes) {
    struct Case {
        const char* what;
        Steps recorded;
        Steps actual;
        bool equal;
    };
    const Case cases[] = {
        {"same steps", {win("TForm"), step("TGrid", "Table")}, {win("TForm"), step("TGrid", "Table")}, true},
        {"actual without a control type", {step("TForm", "Window", true)}, {win("TForm")}, true},
        {"recorded without one, actual with one", {win("TForm")}, {step("TForm", "Window", true)}, false},
        {"window handles not compared", {step("TGrid", "Table", true)}, {step("TGrid", "Table", false)}, true},
        {"other class", {step("TGrid", "Table")}, {step("TGrid2", "Table")}, false},
        {"other control type", {step("TGrid", "Table")}, {step("TGrid", "List")}, false},
        {"other length", {win("TForm")}, {win("TForm"), step("TGrid", "Table")}, false},
        {"both empty", {}, {}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(steps_equal(c.recorded, c.actual), c.equal) << c.what;
}

TEST(FastPaths, ItemLevelsBelowTheWindowsMayBeMissing) {
    const Steps tree_path = {win("TForm"), step("TTree", "Tree"), step("TNode", "TreeItem"), step("TNode", "TreeItem")};
    struct Case {
        const char* what;
        std::optional<Steps> recorded;
        Steps actual;
        bool match;
    };
    const Case cases[] = {
        {"no recorded path", std::nullopt, {win("TForm")}, true},
        {"the same path", tree_path, tree_path, true},
        {"a tree item level missing",
         tree_path,
         {win("TForm"), step("TTree", "Tree"), step("TNode", "TreeItem")},
         true},
        {"both tree item levels missing", tree_path, {win("TForm"), step("TTree", "Tree")}, true},
        {"a list item level missing",
         Steps{win("TForm"), step("TList", "List"), step("TRow", "ListItem"), step("TCell", "Edit")},
         {win("TForm"), step("TList", "List"), step("TCell", "Edit")},
         true},
        {"a pane level missing",
         Steps{win("TForm"), step("TPanel", "Pane"), step("TGrid", "Table")},
         {win("TForm"), step("TGrid", "Table")},
         false},
        {"an actual step left over",
         Steps{win("TForm"), step("TGrid", "Table")},
         {win("TForm"), step("TPanel", "Pane"), step("TGrid", "Table")},
         false},
        {"an item level cannot stand in for another step",
         Steps{win("TForm"), step("TNode", "TreeItem")},
         {win("TForm"), step("TPanel", "Pane")},
         false},
        {"window part differs",
         Steps{win("TForm"), win("TChild"), step("TGrid", "Table")},
         {win("TForm"), step("TGrid", "Table")},
         false},
        {"without window steps the whole path is compared step for step",
         Steps{step("TPanel", "Pane"), step("TNode", "TreeItem")},
         {step("TPanel", "Pane")},
         false},
        {"actual window steps without control types",
         Steps{step("TForm", "Window", true), step("TGrid", "Table")},
         {win("TForm"), step("TGrid", "Table")},
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(path_matches(c.recorded, c.actual), c.match) << c.what;
}

TEST(FastPaths, AtPreconditionAgainstTheLayout) {
    WhereState with_child;
    with_child.window = "TMain";
    with_child.mdi_child = "TMuayene";
    WhereState without_child;
    without_child.window = "TMain";
    const auto fails = DriveFailure{DriveCode::UNEXPECTED_STATE, {{"why", "precondition"}}};
    struct Case {
        const char* what;
        std::optional<AtState> at;
        const WhereState& where;
        bool holds;
    };
    const Case cases[] = {
        {"no at", std::nullopt, without_child, true},
        {"empty at", AtState{}, without_child, true},
        {"window equal", AtState{"TMain", std::nullopt}, with_child, true},
        {"window differs in case", AtState{"tmain", std::nullopt}, with_child, false},
        {"window with any child", AtState{"TMain", std::nullopt}, without_child, true},
        {"child only, equal", AtState{std::nullopt, "TMuayene"}, with_child, true},
        {"child only, no child shown", AtState{std::nullopt, "TMuayene"}, without_child, false},
        {"both equal", AtState{"TMain", "TMuayene"}, with_child, true},
        {"both, child differs", AtState{"TMain", "TRecete"}, with_child, false},
        {"both, window differs", AtState{"TOther", "TMuayene"}, with_child, false},
    };
    for (const Case& c : cases) {
        const auto result = check_at_precondition(c.at, c.where);
        EXPECT_EQ(result.has_value(), c.holds) << c.what;
        if (!result) {
            EXPECT_EQ(result.error(), fails) << c.what;
        }
    }
}

// ---- by reference ----

struct RefScene : FastRun {
    ElementWithPath element;
    Evidence evidence;

    RefScene() {
        element.element = props("r1", "Button", "TButton", "Ara");
        element.element.automation_id = "btnAra";
        element.path = {win("TMain"), step("TPanel", "Pane")};
        element.ref_age = 5s;
        element.top_window_visible = true;
        evidence.ref = "r1";
        evidence.class_name = "TButton";
        evidence.control_type = "Button";
        evidence.name = "ARA";
        evidence.automation_id = "btnAra";
        evidence.path = Steps{win("TMain"), step("TPanel", "Pane")};
    }
    std::expected<ResolvedElement, DriveFailure> resolve() {
        script->elements["r1"] = element;
        return resolve_fast(run, evidence);
    }
};
struct ResolveByRef : ::testing::Test, RefScene {};

TEST_F(ResolveByRef, TheSameElementIsFoundWithItsPath) {
    const auto found = resolve();
    ASSERT_TRUE(found.has_value()) << found.error().detail;
    EXPECT_EQ(found->element.ref, "r1");
    EXPECT_EQ(found->element.name, "Ara");
    EXPECT_EQ(found->path, element.path);
    // One backend question, no tree read.
    EXPECT_EQ(script->calls(), std::vector<std::string>{"element_with_path"});
}

TEST_F(ResolveByRef, EveryDisagreementIsAStaleReferenceInItsOrder) {
    struct Case {
        const char* why;
        std::function<void(RefScene&)> change;
    };
    const Case cases[] = {
        {"gone",
         [](RefScene& f) {
             f.script->failures.emplace("element_with_path", AgentError::make(ErrorCode::ElementGone, "x"));
         }},
        {"unknown", [](RefScene& f) { f.evidence.ref = "r-unknown"; }},
        {"expired",
         [](RefScene& f) {
             f.element.ref_age = 601s;
             f.element.top_window_visible = false;  // the age is told first
         }},
        {"window-hidden",
         [](RefScene& f) {
             f.element.top_window_visible = false;
             f.element.element.class_name = "TOther";
         }},
        {"class",
         [](RefScene& f) {
             f.element.element.class_name = "TBitBtn";
             f.element.element.control_type = "Pane";
         }},
        {"type",
         [](RefScene& f) {
             f.element.element.control_type = "Pane";
             f.element.element.name = "Sil";
         }},
        {"name",
         [](RefScene& f) {
             f.element.element.name = "Bul";
             f.element.element.automation_id = "btnBul";
         }},
        {"automationId",
         [](RefScene& f) {
             f.element.element.automation_id = "btnBul";
             f.element.path = {win("TMain")};
         }},
        {"path",
         [](RefScene& f) {
             f.element.path = {win("TMain"), step("TGroup", "Group")};
         }},
    };
    for (const Case& c : cases) {
        RefScene fixture;
        c.change(fixture);
        const auto found = fixture.resolve();
        ASSERT_FALSE(found.has_value()) << c.why;
        EXPECT_EQ(found.error(), stale_ref_failure(c.why)) << c.why;
        EXPECT_EQ(found.error().detail, json({{"why", c.why}}));
    }
}

TEST_F(ResolveByRef, AgeLimitNameWithoutEvidenceAndOtherBackendErrors) {
    element.ref_age = 600s;  // not older than the limit
    evidence.name.reset();
    evidence.automation_id.reset();
    element.element.name = "Başka";
    element.element.automation_id.clear();
    EXPECT_TRUE(resolve().has_value());

    script->failures.emplace("element_with_path", AgentError::make(ErrorCode::Internal, "x"));
    EXPECT_EQ(resolve().error(), (DriveFailure{DriveCode::ACTION_FAILED, {{"code", "INTERNAL"}}}));
    script->dead.insert(target_pid);
    EXPECT_EQ(resolve().error().code, DriveCode::TARGET_GONE);
}

TEST_F(ResolveByRef, TheGateJudgesTheElementOverItsPath) {
    script->elements["r1"] = element;
    Action invoke;
    invoke.kind = ActionKind::invoke;
    run.env.target.profile.allowed_buttons = {AllowedButton{"TMain", "ara"}};
    const auto allowed = resolve_and_gate_fast(run, invoke, evidence);
    ASSERT_TRUE(allowed.has_value()) << allowed.error().detail;
    EXPECT_EQ(allowed->element.ref, "r1");

    // The form of the allow list must be a window above the button.
    run.env.target.profile.allowed_buttons = {AllowedButton{"TPanel2", "Ara"}};
    EXPECT_EQ(resolve_and_gate_fast(run, invoke, evidence).error(),
              (DriveFailure{DriveCode::TARGET_NOT_ALLOWED,
                            {{"className", "TButton"}, {"controlType", "Button"}, {"why", "not-allowed-button"}}}));
    // A stale reference never reaches the gate.
    evidence.name = "Bul";
    EXPECT_EQ(resolve_and_gate_fast(run, invoke, evidence).error(), stale_ref_failure("name"));
}

TEST_F(ResolveByRef, WindowStepsWithoutTypesStillPlaceTheElementInsideACombo) {
    // Inside a combo box's drop-down window nothing but its choices is shown, so a button there has no name to
    // compare; the same button in an ordinary window shows it.
    element.path = {win("TMain"), win("ComboLBox")};
    evidence.path.reset();
    EXPECT_EQ(resolve().error(), stale_ref_failure("name"));
    element.path = {win("TMain"), win("TDBLookupComboBox")};
    EXPECT_EQ(resolve().error(), stale_ref_failure("name"));
    element.path = {win("TMain"), win("TComboPanel")};
    EXPECT_TRUE(resolve().has_value());
}

// ---- by path ----

struct ResolveByPath : FastRunFixture {
    Evidence evidence;

    ResolveByPath() {
        evidence.class_name = "TButton";
        evidence.control_type = "Button";
        evidence.name = "Ara";
        evidence.path = Steps{win("TMain"), step("TChild", "Window", true), step("TPanel", "Pane")};
    }

    // The child window of the main window with a panel that holds the given buttons.
    static TreeRead child_window(std::string prefix, std::vector<std::string> names) {
        std::vector<UiNode> buttons;
        for (std::size_t i = 0; i < names.size(); ++i)
            buttons.push_back(node(props(prefix + std::to_string(i), "Button", "TButton", names[i])));
        TreeRead read;
        read.root = node(props(prefix + "w", "Window", "TChild"),
                         {node(props(prefix + "p", "Pane", "TPanel"), std::move(buttons))});
        read.ancestors = {AncestorStep{"", "TMain"}};
        read.window_bounds = PixelRect{0, 0, 800, 600};
        return read;
    }
};

TEST_F(ResolveByPath, TheWindowPartIsReadAndTheRestSearched) {
    script->path_reads = {child_window("a", {"Bul", "Ara"})};
    const auto found = resolve_fast(run, evidence);
    ASSERT_TRUE(found.has_value()) << found.error().detail;
    EXPECT_EQ(found->element.ref, "a1");
    EXPECT_EQ(found->path, (Steps{win("TMain"), step("TChild", "Window", false), step("TPanel", "Pane", false)}));
    // The leading run of window steps is what the backend follows, with the search's read limits.
    ASSERT_EQ(script->path_asks.size(), 1u);
    EXPECT_EQ(script->path_asks[0], (Steps{win("TMain"), step("TChild", "Window", true)}));
    EXPECT_EQ(script->tree_limits.back(), evidence_read_options(evidence));
}

TEST_F(ResolveByPath, MissesTiesAndWindowsThatCannotBeTold) {
    struct Case {
        const char* what;
        std::vector<TreeRead> reads;
        DriveFailure failure;
    };
    const Case cases[] = {
        {"no window on the path", {}, {DriveCode::NOT_FOUND, {{"why", "path"}, {"windows", 2}}}},
        {"no such button", {child_window("a", {"Bul"})}, {DriveCode::NOT_FOUND, {{"considered", 1}, {"windows", 1}}}},
        {"a tie inside the window",
         {child_window("a", {"Ara", "ara"})},
         {DriveCode::AMBIGUOUS, {{"considered", 2}, {"windows", 1}}}},
        {"two windows with an equal target",
         {child_window("a", {"Ara"}), child_window("b", {"Ara"})},
         {DriveCode::AMBIGUOUS, {{"considered", 2}, {"windows", 2}}}},
    };
    for (const Case& c : cases) {
        script->path_reads = c.reads;
        const auto found = resolve_fast(run, evidence);
        ASSERT_FALSE(found.has_value()) << c.what;
        EXPECT_EQ(found.error(), c.failure) << c.what;
    }
}

TEST_F(ResolveByPath, TheBestWindowWinsOverAWeakerTie) {
    evidence.name.reset();
    evidence.automation_id = "btnAra";
    TreeRead weak = child_window("c", {"Ara", "Ara"});  // no automation ids: a tie at a lower score
    TreeRead strong = child_window("d", {"Ara"});
    strong.root.children[0].children[0].props.automation_id = "btnAra";
    script->path_reads = {weak, strong};
    const auto best = resolve_fast(run, evidence);
    ASSERT_TRUE(best.has_value()) << best.error().detail;
    EXPECT_EQ(best->element.ref, "d0");
}

TEST_F(ResolveByPath, NamelessOffsetClicksNeedThePathAndErrorsAreMapped) {
    evidence = Evidence{};
    evidence.class_name = "TButton";
    evidence.control_type = "Button";
    run.nameless_offset_click = true;
    // The panel is missing from the recorded path: the button is found, but not by its path.
    evidence.path = Steps{win("TMain"), step("TChild", "Window", true)};
    script->path_reads = {child_window("a", {""})};
    EXPECT_EQ(resolve_fast(run, evidence).error(),
              (DriveFailure{DriveCode::NOT_FOUND, {{"considered", 1}, {"windows", 1}}}));
    evidence.path->push_back(step("TPanel", "Pane"));
    EXPECT_TRUE(resolve_fast(run, evidence).has_value());

    evidence.path = Steps{};
    EXPECT_EQ(resolve_fast(run, evidence).error(), (DriveFailure{DriveCode::NOT_FOUND, {{"why", "no-ref-or-path"}}}));
    evidence.path = Steps{win("TMain")};
    script->failures.emplace("read_tree_by_path", AgentError::make(ErrorCode::Timeout, "x"));
    EXPECT_EQ(resolve_fast(run, evidence).error(), (DriveFailure{DriveCode::TIMEOUT, {{"code", "TIMEOUT"}}}));
}

// ---- the settled layout ----

using SettledLayout = FastRunFixture;

TEST_F(SettledLayout, TheLayoutOnceNoBoxStandsInFront) {
    set_windows({top("TMain")});
    script->mdi_children = std::vector<std::string>{"TMuayene"};
    const auto where = read_screen_settled_fast(run, {});
    ASSERT_TRUE(where.has_value()) << where.error().detail;
    EXPECT_EQ(where->window, "TMain");
    EXPECT_EQ(where->mdi_child, "TMuayene");
}

TEST_F(SettledLayout, BoxesAreAnsweredByTheRulesAndABoxThatStaysIsRepeating) {
    // The box's read shows another window each time (it is being rebuilt): every pass finds it in front again.
    set_windows({top("#32770", WindowKind::dialog), top("TMain")});
    EXPECT_EQ(read_screen_settled_fast(run, {}).error(),
              (DriveFailure{DriveCode::BLOCKED_BY_DIALOG, {{"why", "repeating"}}}));
    EXPECT_EQ(script->tree_reads.size(), 8u);

    {
        std::lock_guard guard(script->mutex);
        script->trees[0].root = node(props("b", "Window", "#32770"), {node(props("ok", "Button", "Button", "Tamam"))});
    }
    const std::vector<InterruptionRule> stop = {{"#32770", InterruptionAction::stop, std::nullopt}};
    const auto blocked = where_fast_phase(run, stop);
    ASSERT_FALSE(blocked.has_value());
    EXPECT_EQ(blocked.error().code, DriveCode::BLOCKED_BY_DIALOG);
    EXPECT_EQ(blocked.error().detail["why"], "policy");
    EXPECT_EQ(run.interruptions.size(), 1u);
}

TEST_F(SettledLayout, AStoppedDriveReadsNothing) {
    set_windows({top("TMain")});
    run.env.user_input->store(true);
    EXPECT_EQ(arrive_fast_phase(run, {}).error(), (DriveFailure{DriveCode::STOPPED, json::object()}));
    EXPECT_TRUE(script->calls().empty());
}

}  // namespace helvo::agent::fast_tests
