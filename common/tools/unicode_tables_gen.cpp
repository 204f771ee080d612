// Build-time generator of common/unicode's tables from the Unicode Character Database files that Debian's
// unicode-data package installs. It runs on the build machine (also for the Windows cross build, where the build
// compiles it with the host compiler), so it uses nothing but the standard library.
//
// usage: unicode_tables_gen <ucd folder> <output file>
// Reads UnicodeData.txt, SpecialCasing.txt, PropList.txt and DerivedCoreProperties.txt and writes one C++ file
// of constant tables that common/unicode.cpp includes.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const category_names[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                      "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc",
                                      "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};
constexpr int category_count = sizeof(category_names) / sizeof(category_names[0]);

[[noreturn]] void die(const std::string& what) {
    std::cerr << "unicode_tables_gen: " << what << "\n";
    std::exit(1);
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::uint32_t hex(const std::string& s) {
    try {
        return static_cast<std::uint32_t>(std::stoul(trim(s), nullptr, 16));
    } catch (...) {
        die("not a hexadecimal code point: '" + s + "'");
    }
}

std::vector<std::uint32_t> hex_list(const std::string& s) {
    std::vector<std::uint32_t> out;
    std::istringstream in(s);
    std::string item;
    while (in >> item) out.push_back(hex(item));
    return out;
}

std::ifstream open(const std::string& dir, const char* name) {
    std::ifstream in(dir + "/" + name);
    if (!in) die(std::string("cannot read ") + dir + "/" + name);
    return in;
}

struct Range {
    std::uint32_t first;
    std::uint32_t last;
    int value;
};

// Merges sorted (code point, value) pairs into ranges of equal value.
std::vector<Range> ranges_of(const std::map<std::uint32_t, int>& values) {
    std::vector<Range> out;
    for (const auto& [cp, v] : values) {
        if (!out.empty() && out.back().last + 1 == cp && out.back().value == v) {
            out.back().last = cp;
        } else {
            out.push_back({cp, cp, v});
        }
    }
    return out;
}

std::vector<Range> ranges_of(const std::set<std::uint32_t>& cps) {
    std::map<std::uint32_t, int> m;
    for (auto cp : cps) m[cp] = 1;
    return ranges_of(m);
}

// Reads "XXXX..YYYY ; Property # ..." lines, keeping those of the given properties.
std::map<std::string, std::set<std::uint32_t>> read_properties(const std::string& dir, const char* file,
                                                               const std::set<std::string>& wanted) {
    std::map<std::string, std::set<std::uint32_t>> out;
    auto in = open(dir, file);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        if (trim(line).empty()) continue;
        const auto fields = split(line, ';');
        if (fields.size() < 2) continue;
        const std::string prop = trim(fields[1]);
        if (!wanted.count(prop)) continue;
        const std::string cps = trim(fields[0]);
        const auto dots = cps.find("..");
        const std::uint32_t first = hex(cps.substr(0, dots));
        const std::uint32_t last = dots == std::string::npos ? first : hex(cps.substr(dots + 2));
        for (std::uint32_t cp = first; cp <= last; ++cp) out[prop].insert(cp);
    }
    for (const auto& p : wanted) {
        if (out[p].empty()) die(std::string("no code points for ") + p + " in " + file);
    }
    return out;
}

void write_ranges(std::ostream& out, const char* name, const std::vector<Range>& ranges, bool with_value) {
    out << "inline constexpr " << (with_value ? "ValueRange " : "Range ") << name << "[] = {\n";
    for (const auto& r : ranges) {
        out << "  {0x" << std::hex << r.first << ", 0x" << r.last << std::dec;
        if (with_value) out << ", " << r.value;
        out << "},\n";
    }
    out << "};\n\n";
}

void write_pairs(std::ostream& out, const char* name, const std::map<std::uint32_t, std::uint32_t>& pairs) {
    out << "inline constexpr Mapping " << name << "[] = {\n";
    for (const auto& [from, to] : pairs) out << "  {0x" << std::hex << from << ", 0x" << to << std::dec << "},\n";
    out << "};\n\n";
}

void write_special(std::ostream& out, const char* name,
                   const std::map<std::uint32_t, std::vector<std::uint32_t>>& specials) {
    out << "inline constexpr SpecialMapping " << name << "[] = {\n";
    for (const auto& [from, to] : specials) {
        if (to.size() > 3) die("a special mapping longer than three code points");
        out << "  {0x" << std::hex << from << ", {";
        for (std::size_t i = 0; i < 3; ++i) out << (i ? ", " : "") << "0x" << (i < to.size() ? to[i] : 0);
        out << "}, " << std::dec << to.size() << "},\n";
    }
    out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) die("usage: unicode_tables_gen <ucd folder> <output file>");
    const std::string dir = argv[1];

    std::map<std::string, int> category_index;
    for (int i = 0; i < category_count; ++i) category_index[category_names[i]] = i;

    std::map<std::uint32_t, int> category;
    std::map<std::uint32_t, int> digit;
    std::map<std::uint32_t, std::uint32_t> lower, upper;
    {
        auto in = open(dir, "UnicodeData.txt");
        std::string line;
        std::uint32_t range_first = 0;
        bool in_range = false;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            const auto f = split(line, ';');
            if (f.size() < 15) die("short UnicodeData line: " + line);
            const std::uint32_t cp = hex(f[0]);
            const auto cat = category_index.find(f[2]);
            if (cat == category_index.end()) die("unknown general category " + f[2]);
            if (f[1].find(", First>") != std::string::npos) {
                range_first = cp;
                in_range = true;
                continue;
            }
            std::uint32_t first = cp;
            if (in_range) {
                if (f[1].find(", Last>") == std::string::npos) die("unterminated range before " + f[0]);
                first = range_first;
                in_range = false;
            }
            for (std::uint32_t c = first; c <= cp; ++c) category[c] = cat->second;
            if (!f[6].empty()) digit[cp] = std::stoi(f[6]);
            if (!f[12].empty()) upper[cp] = hex(f[12]);
            if (!f[13].empty()) lower[cp] = hex(f[13]);
        }
    }
    if (category.size() < 100000) die("UnicodeData.txt looks incomplete");

    // Decimal digits: merge runs where the value rises by one with the code point (0..9 in every script).
    std::vector<Range> digits;
    for (const auto& [cp, v] : digit) {
        if (category[cp] != category_index["Nd"]) continue;
        if (!digits.empty() && digits.back().last + 1 == cp &&
            digits.back().value + static_cast<int>(cp - digits.back().first) == v) {
            digits.back().last = cp;
        } else {
            digits.push_back({cp, cp, v});
        }
    }

    // Unconditional full mappings only: the language- and context-dependent lines of SpecialCasing (Turkish,
    // Lithuanian, Final_Sigma) carry a condition field and are not the default mapping. Final sigma is applied
    // in code from Cased and Case_Ignorable.
    std::map<std::uint32_t, std::vector<std::uint32_t>> special_lower, special_upper;
    {
        auto in = open(dir, "SpecialCasing.txt");
        std::string line;
        while (std::getline(in, line)) {
            line = line.substr(0, line.find('#'));
            if (trim(line).empty()) continue;
            const auto f = split(line, ';');
            if (f.size() < 4) continue;
            if (f.size() >= 5 && !trim(f[4]).empty()) continue;  // conditional mapping
            const std::uint32_t cp = hex(f[0]);
            const auto lo = hex_list(f[1]);
            const auto up = hex_list(f[3]);
            if (!(lo.size() == 1 && lo[0] == cp)) special_lower[cp] = lo;
            if (!(up.size() == 1 && up[0] == cp)) special_upper[cp] = up;
        }
    }
    if (!special_lower.count(0x130)) die("SpecialCasing.txt lacks U+0130");

    auto props = read_properties(dir, "PropList.txt", {"White_Space"});
    auto derived = read_properties(dir, "DerivedCoreProperties.txt",
                                   {"Alphabetic", "Cased", "Case_Ignorable", "Lowercase", "Uppercase"});

    std::ofstream out(argv[2]);
    if (!out) die(std::string("cannot write ") + argv[2]);
    out << "// Generated by common/tools/unicode_tables_gen.cpp from the Unicode Character Database. Do not edit.\n\n";
    // General categories: only assigned code points are listed; a miss is Cn.
    std::map<std::uint32_t, int> assigned;
    for (const auto& [cp, cat] : category) {
        if (cat != category_index["Cn"]) assigned[cp] = cat;
    }
    write_ranges(out, "category_ranges", ranges_of(assigned), true);
    write_ranges(out, "decimal_digit_ranges", digits, true);
    write_ranges(out, "white_space_ranges", ranges_of(props["White_Space"]), false);
    write_ranges(out, "alphabetic_ranges", ranges_of(derived["Alphabetic"]), false);
    write_ranges(out, "cased_ranges", ranges_of(derived["Cased"]), false);
    write_ranges(out, "case_ignorable_ranges", ranges_of(derived["Case_Ignorable"]), false);
    write_ranges(out, "lowercase_ranges", ranges_of(derived["Lowercase"]), false);
    write_ranges(out, "uppercase_ranges", ranges_of(derived["Uppercase"]), false);
    write_pairs(out, "simple_lower", lower);
    write_pairs(out, "simple_upper", upper);
    write_special(out, "special_lower", special_lower);
    write_special(out, "special_upper", special_upper);
    out.close();
    if (!out) die(std::string("cannot write ") + argv[2]);
    return 0;
}
