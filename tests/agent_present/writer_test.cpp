// The two shortcuts of the snapshot reply, each against the slower form it stands for: the direct writer against
// JSON values written compactly, and the filter's skipped passes against running every pass.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "common/regex.h"
#include "common/utf8.h"
#include "core/filter.h"
#include "present/snapshot.h"
#include "present/snapshot_writer.h"
#include "requests/tree_requests.h"

namespace helvo::agent {
namespace {

// Texts that stress the filter and the writer: digits of other scripts, odd spaces, tabs and line breaks, dates
// with month names, identity numbers, control characters, quotes and backslashes, over-long texts.
std::vector<std::string> corpus() {
    std::vector<std::string> texts = {
        "",
        "Kaydet",
        "Hasta Kabul",
        "TC 10000000146 - Ayşe Demir",
        "10000000147",
        "Protokol No: 123456",
        "12345",
        "1.234.567",
        "Randevu 12.03.2024 14:30",
        "2024-03-12",
        "2024-03-123",
        "12 Mart 2023",
        "12 MART 2023",
        "3 ŞUB. 24",
        "İKİ EYLÜL 2024",
        "Mayıs 2024 raporu",
        "Tahlil\tsonuç\r\nLökosit 7.200",
        "a\u00A0b\u2003c\u200Bd\uFEFFe\u3000f",
        "\u00A012.03.2024\u00A0",
        "\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668",  // Arabic-Indic digits
        "Kayıt \u0967\u0968\u0969\u096A\u096B\u096C",        // Devanagari digits
        "\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17",        // full-width digits
        "x\u0001y\u001Fz\u007F",
        "\"quoted\" \\ back\\slash /",
        "tab\tonly",
        "ends with line\n",
        std::string(81, 'a'),
        std::string(80, 'b'),
        "Açıklama: hasta 45 yaşında, 12 Mart 2023 tarihinde başvurdu, kontrol randevusu verildi ve ilaçları "
        "düzenlendi. Açıklama sürüyor 10000000146 ve 99999999999 ile.",
        "bad \xC3 byte \xFF here 123456",
        "%15",
        "-12,5 kg",
        "37 derece",
        "12.03.2024 08:15:00",
        "12\t03\t2024",  // separators that collapsing makes
        "12\r\n03.2024",
        "12\u00A003\u00A02024",
        "3 12",
        "1.2",
        "2024-03",
        "12.03.24 rapor",
        "\u0661\u0662/03/\u0662\u0660\u0662\u0664",
        "1\u0662.03.2024",
        "[tarih]",
        "[tarih]x 10:00",
        "  12.03.2024  10:30 ",
        "12 Mart 2024 10:00 11:00:30",
        "Mart 2024 10:00",
        "mart. 2024 9:15",
        "12 mart 24",
        "\u017Fubat 2024",             // long s folds to s
        "\u212Aas\u0131m 2024 08:00",  // Kelvin sign folds to k
        "\u015Eubat 2024",
        "[tarih] 10:00",
        "Randevu 12.03.2024 14:30 10:00",
        "12.03.2024 a 10:00",
        "12.03.2024 10:00 a",
        "2024-03-12 10:00 11:00 12:00",
        "1 2 3 4",
        "12Mart 2023",  // month dates: a digit, separators and a letter, or four digits in a row
        "Mart 24",
        "3\t\t\u015Eub 24",
        "5\u00A0Mart",
        "7 - mart",
        "Alan 3:",
        "x 2023Mart",
        "Mart.2024",
        "\u0663 Mart",
        "+5 kg",  // numbers with units start with a sign, "%" or a digit
        "\u0663 kg",
        "a 5 kg",
        "12345 67",  // five digits and more, in one run or two
        "12345 a 6",
        "1 2 3 4 5 6",
    };
    return texts;
}

TEST(FilterShortcuts, SkippedPassesGiveTheSameText) {
    for (const std::string& text : corpus()) {
        EXPECT_EQ(mask_text(text, true), mask_text_every_pass(text, true)) << text;
        EXPECT_EQ(mask_text(text, false), mask_text_every_pass(text, false)) << text;
        EXPECT_EQ(collapse_whitespace(text), collapse_whitespace_every_pass(text)) << text;
        ElementProps edit;
        edit.control_type = "Edit";
        edit.value = text;
        EXPECT_EQ(shape_value(edit, false), value_shape_every_pass(text)) << text;
    }
}

// The shortcut may skip a pass only for texts its pattern cannot match: every character the patterns' digit class
// and odd-space class match must count as one for the shortcut too (the engine's Unicode tables may differ from
// the agent's own).
TEST(FilterShortcuts, EveryCharacterThePatternsMatchIsSeen) {
    std::string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        utf8::append(all, cp);
    }
    auto check = [&](std::string_view pattern, bool (*seen)(char32_t), const char* what) {
        auto re = Regex::compile(pattern);
        ASSERT_TRUE(re);
        auto matches = re->find_all(all);
        ASSERT_TRUE(matches);
        size_t count = 0;
        for (const auto& m : *matches) {
            const char32_t cp = utf8::next(all, m.start).code_point;
            EXPECT_TRUE(seen(cp)) << what << " U+" << std::hex << static_cast<uint32_t>(cp);
            ++count;
        }
        EXPECT_GT(count, 10u) << what;
    };
    check(R"(\d)", is_filter_digit, "digit");
    check(R"((?! )[\p{Zs}\x{200B}\x{FEFF}])", is_filter_odd_space, "odd space");
}

ElementNode node_for(const std::string& name, int i) {
    ElementNode node;
    node.info.ref = "f" + std::to_string(i);
    node.info.class_name = i % 2 ? "T\"Grid\\" : "";
    node.info.control_type = i % 3 ? "Button" : "Pane";
    if (i % 4 == 0) node.info.name = mask_text(name, true);
    if (i % 4 == 1) node.info.name_shape = "[metin, 3 kr]";
    if (i % 5 == 0) node.info.automation_id = "id_" + std::to_string(i);
    node.info.enabled = i % 2 == 0;
    node.info.visible = i % 7 != 0;
    node.info.child_count = static_cast<uint64_t>(i) * 1000003;
    node.info.has_hwnd = i % 3 == 0;
    node.info.patterns = i % 2 ? std::vector<std::string>{"Invoke", "Value"} : std::vector<std::string>{};
    return node;
}

TEST(SnapshotWriter, SameBytesAsTheValueWriter) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Bounds> bounds = {{0, 0, 1, 1},
                                        {-0.125, 1.5, 0.001, 1e-7},
                                        {nan, inf, -inf, 0.333},
                                        {-0.0, 1e20, 123456789012.5, 0.1},
                                        {4294967295.0, -4294967295.0, 2, 0.05}};
    const auto texts = corpus();
    Snapshot snapshot;
    snapshot.root = node_for("HBYS - Poliklinik", 0);
    int i = 1;
    for (const std::string& text : texts) {
        ElementNode child = node_for(text, i);
        if (i % 2) child.info.bounds = bounds[i % bounds.size()];
        child.children.push_back(node_for(text + " alt", i + 1000));
        snapshot.root.children.push_back(std::move(child));
        ++i;
    }
    snapshot.node_count = 1 + 2 * texts.size();
    for (bool truncated : {false, true}) {
        snapshot.truncated = truncated;
        std::string direct;
        ASSERT_TRUE(append_snapshot_json(direct, snapshot));
        EXPECT_EQ(direct, json::write_compact(serialize_snapshot(snapshot)).value());
    }
    for (const ElementNode& child : snapshot.root.children) {
        std::string direct;
        ASSERT_TRUE(append_element_info_json(direct, child.info));
        EXPECT_EQ(direct, json::write_compact(serialize_element_info(child.info)).value());
    }
}

// Bounds numbers take a shortcut for whole thousandths below 1000: the same text as the general formatter, for
// every such value the bounds can hold (computed as window_fraction_bounds does) and for those next to it.
TEST(SnapshotWriter, BoundsNumbersAsTheGeneralFormatterWritesThem) {
    const auto check = [](double value) {
        std::string out = "x";
        append_bounds_number(out, value);
        ASSERT_EQ(out, "x" + json::format_double(value)) << value;
    };
    for (int k = -20000; k <= 20000; ++k) check(std::round(static_cast<double>(k)) / 1000.0);
    for (int k = 20001; k < 1000000; k += 7) {
        check(k / 1000.0);
        check(-k / 1000.0);
    }
    for (double value : {999.999, 999.9995, 1000.0, 1000.001, -1000.0, 1e20, 1e-7, 0.0005, 0.1234, 1.0 / 3.0, -0.0,
                         std::nextafter(0.001, 1.0), std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        check(value);
}

TEST(SnapshotWriter, IllFormedTextIsRefused) {
    Snapshot snapshot;
    snapshot.root = node_for("x", 2);
    ElementNode child = node_for("y", 3);
    child.info.class_name = "T\xC3";  // a class name the filter never sees
    snapshot.root.children.push_back(child);
    std::string direct;
    EXPECT_FALSE(append_snapshot_json(direct, snapshot));
    EXPECT_FALSE(json::write_compact(serialize_snapshot(snapshot)).has_value());
    EXPECT_EQ(snapshot_text_or_error(snapshot).error(),
              AgentError::make(ErrorCode::Internal, "Anlık görüntü yazılamadı."));
}

}  // namespace
}  // namespace helvo::agent
