#include "common/path_id.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace helvo {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(PathId, RefusesWhatCouldLeaveOrBreakAFolder) {
    const std::vector<std::string> refused = {
        "",
        ".",
        "..",
        "a/b",
        "/abs",
        "a\\b",
        "..\\x",
        std::string("a\0b", 3),
        "a\tb",
        "a\x7F"
        "b",
        "a\xC2\x9F"
        "b",  // U+009F, a C1 control character
    };
    for (const auto& id : refused) {
        EXPECT_FALSE(is_path_safe_id(id)) << id;
        EXPECT_EQ(check_path_id(id).error(), "Geçersiz kimlik: " + id);
    }
    for (const std::string id : {"u1", "ayşe.yılmaz@hastane.gov.tr", ".gizli", "..gizli", "a b", " a", "a.b",
                                 "İ\xC2\xA0x", "a\xC2\xA0", "ayşe$", "a%b", "a+b=c", "a#b", "a'b"}) {
        EXPECT_TRUE(check_path_id(id).has_value()) << id;
    }
}

// What Windows reads otherwise than it is written: a drive or stream after ":" ("C:kacak" is another id's folder,
// "D:" and "a:b" lead out of the data folder), wildcards and the shell's marks, and dots or blanks at the end, which
// Windows drops ("ayse." and "ayse " are "ayse"'s folder, "..." the folder above). Each mark anywhere in an id.
TEST(PathId, RefusesWhatWindowsReadsAsAnotherName) {
    for (const char mark : {':', '*', '?', '|', '<', '>', '"'}) {
        for (const std::string& id :
             {std::string(1, mark), std::string(1, mark) + "ayse", "ayse" + std::string(1, mark),
              "ay" + std::string(1, mark) + "se", "C" + std::string(1, mark) + "kacak"}) {
            EXPECT_FALSE(is_path_safe_id(id)) << id;
            EXPECT_EQ(check_path_id(id).error(), "Geçersiz kimlik: " + id);
        }
    }
    for (const std::string id : {"D:", "con:", "NUL:", "a:b", "ayse:stream:$DATA", "ayse.", "ayse ", "ayse...",
                                 "ayse. ", "ayse .", "...", ". ", " ", "ş."}) {
        EXPECT_FALSE(is_path_safe_id(id)) << id;
        EXPECT_EQ(check_path_id(id).error(), "Geçersiz kimlik: " + id);
    }
}

// Names Windows takes for its devices, in every letter case, with an extension or blanks after them, are refused
// like any unsafe id; names that only begin or end like them are not.
TEST(PathId, RefusesTheNamesWindowsKeepsForDevices) {
    std::vector<std::string> devices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* port : {"COM", "LPT"}) {
        for (char digit = '0'; digit <= '9'; ++digit) devices.push_back(std::string(port) + digit);
        for (const char* superscript : {"\u00B9", "\u00B2", "\u00B3"})
            devices.push_back(std::string(port) + superscript);
    }
    for (const std::string& device : devices) {
        std::string lower = device;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        std::string mixed = lower;
        mixed[0] = device[0];
        for (const std::string& id : {device, lower, mixed, device + ".json", lower + ".tar.gz", device + " ",
                                      device + " .txt", device + "."}) {
            EXPECT_TRUE(is_windows_device_name(id)) << id;
            EXPECT_FALSE(is_path_safe_id(id)) << id;
            EXPECT_EQ(check_path_id(id).error(), "Geçersiz kimlik: " + id);
        }
    }
    for (const std::string id :
         {"CONSOLE", "con1", "COM10", "LPT", "COMX", "nul_x", "x.nul", "acon", "a.CON", "COM\u2074", "aux-1.json",
          "COM 1", "CONIN", "CONOUT", "CONIN$1", "conerr$", "xconout$"}) {
        EXPECT_FALSE(is_windows_device_name(id)) << id;
        EXPECT_TRUE(is_path_safe_id(id)) << id;
    }
}

// A file name holds at most 255 bytes: a longer id could never become a folder, whatever its letters.
TEST(PathId, LengthLimitCountsBytesNotLetters) {
    struct Case {
        const char* what;
        std::string id;
        bool accepted;
    };
    const Case cases[] = {
        {"255 ASCII bytes", std::string(255, 'a'), true},
        {"256 ASCII bytes", std::string(256, 'a'), false},
        {"127 two-byte letters and one byte: 255", repeat("ş", 127) + "a", true},
        {"128 two-byte letters: 256", repeat("ş", 128), false},
        {"85 three-byte letters: 255", repeat("€", 85), true},
        {"one byte, then 85 three-byte letters: 256", "a" + repeat("€", 85), false},
        {"63 four-byte letters and three bytes: 255", repeat("𝄞", 63) + "abc", true},
        {"64 four-byte letters: 256", repeat("𝄞", 64), false},
        {"a hundred thousand bytes", std::string(100000, 'u'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_path_safe_id(c.id), c.accepted) << c.what;
        EXPECT_EQ(check_path_id(c.id).has_value(), c.accepted) << c.what;
    }
}

// The refusal repeats at most 64 bytes of the id, never half a letter, so a huge id cannot flood a log or a dialog.
TEST(PathId, RefusalShowsTheIdCutToWholeLettersWithinSixtyFourBytes) {
    struct Case {
        const char* what;
        std::string id;
        std::string shown;
    };
    const Case cases[] = {
        {"64 bytes: shown whole", std::string(63, 'a') + "/", std::string(63, 'a') + "/"},
        {"65 bytes: cut at 64", std::string(65, '/'), std::string(64, '/') + "…"},
        {"long ASCII", std::string(300, 'k'), std::string(64, 'k') + "…"},
        {"two-byte letter across byte 64", "a" + repeat("ğ", 200), "a" + repeat("ğ", 31) + "…"},
        {"two-byte letters ending at byte 64", repeat("ğ", 200), repeat("ğ", 32) + "…"},
        {"four-byte letter across byte 64", "ab" + repeat("𝄞", 100), "ab" + repeat("𝄞", 15) + "…"},
    };
    for (const auto& c : cases) {
        auto checked = check_path_id(c.id);
        ASSERT_FALSE(checked.has_value()) << c.what;
        EXPECT_EQ(checked.error(), "Geçersiz kimlik: " + c.shown) << c.what;
    }
}

// Other error texts repeat an id whole while it could be an id at all, and cut it like the refusal above past that.
TEST(PathId, ShownIdIsWholeUpToTheLongestIdThenCut) {
    const std::string longest = repeat("ş", 127) + "a";  // 255 bytes
    EXPECT_EQ(shown_id(""), "");
    EXPECT_EQ(shown_id("paket-1"), "paket-1");
    EXPECT_EQ(shown_id(longest), longest);
    EXPECT_EQ(shown_id(longest + "b"), repeat("ş", 32) + "…");
    EXPECT_EQ(shown_id(std::string(100000, 'u')), std::string(64, 'u') + "…");
}

// A user id is a folder name besides: it also may not carry white space at either end (the remembered user is read
// back without it) nor name the device key's files ("default", in any letter case, as Windows reads file names).
// Everything a path id refuses it refuses as well, with the same text.
TEST(UserId, RefusesWhatWouldBeReadBackAsAnotherOrNameTheDevicesFiles) {
    const std::vector<std::string> refused = {
        " ayse",   "ayse\u00A0", "\u00A0ayse", "\u3000ayse", "ayse\u2003", "\u2028ayse", "ayse\u0085", "default",
        "DEFAULT", "Default",    "dEfAuLt",    "",           "a/b",        "ayse.",      "CON",
    };
    for (const std::string& id : refused) {
        EXPECT_FALSE(is_user_id(id)) << id;
        EXPECT_EQ(check_user_id(id, {}).error(), "Geçersiz kimlik: " + id);
        EXPECT_EQ(check_user_id(id, std::vector<std::string>{id}).error(), "Geçersiz kimlik: " + id) << "stored";
    }
    for (const std::string id : {"ayse", "a b", "default-1", "defaults", "varsayılan", "\uFEFFayse", "ayse\u200B"}) {
        EXPECT_TRUE(check_user_id(id, {}).has_value()) << id;
        EXPECT_TRUE(check_path_id(id).has_value()) << id;
    }
}

// An id beside the clinicians the device keeps something for: one that reads as a stored id once letter case,
// compatibility forms, look-alike letters and invisible characters are set aside would be that clinician's folder
// and credential entries on Windows, and reads as theirs anywhere. It is refused, naming itself alone (its invisible
// characters shown); the stored id itself, and every id that truly differs, passes.
//
// The Turkish i-letters: Windows' names fold ı and i alike (both are I in capitals), Turkish case makes İ the
// capital of i and I the capital of ı, and Unicode's default makes I the capital of i. Whichever way an id was
// written, I, ı, İ and i never tell two clinicians apart; the letters with marks (ç ğ ö ş ü) always do.
TEST(UserId, LookAlikeOfAStoredClinicianIsRefusedAndEveryIdThatDiffersPasses) {
    const std::vector<std::string> stored = {
        "u-kaan", "ilkay", "Şule", "ayşe.demir", "3f2a9c1e-5b7d-4e0a-9c11-d2e4f6a8b0c3", "kemal"};
    struct Case {
        std::string id;
        bool refused;
        const char* what;
        std::string shown = {};  // how the refusal writes the id, when not as it is
        // A look-alike the check still misses, with the reason; the test fails once it is caught, so that the row
        // moves to the others.
        const char* known = nullptr;
    };
    const std::vector<Case> cases = {
        {"U-KAAN", true, "capitals"},
        {"u-Kaan", true, "one capital"},
        {"u-k\u0430an", true, "a Cyrillic а"},
        {"u-k\u03B1an", true, "a Greek α"},
        {"u\u2010kaan", true, "U+2010 hyphen"},
        {"u\u2011kaan", true, "U+2011 non-breaking hyphen"},
        {"u\u2212kaan", true, "a minus sign"},
        {"\uFF55\uFF0D\uFF4B\uFF41\uFF41\uFF4E", true, "full-width letters"},
        {"\uFF35-KAAN", true, "a full-width capital"},
        {"\U0001D42E-kaan", true, "a mathematical bold u (NFKC)"},
        {"u-kaa\u207F", true, "a superscript n (NFKC)"},
        {"u-ka\u200Ban", true, "a zero-width space", "u-ka<U+200B>an"},
        {"u-k\u200Daan", true, "a zero-width joiner", "u-k<U+200D>aan"},
        {"u-k\u200Caan", true, "a zero-width non-joiner", "u-k<U+200C>aan"},
        {"u-ka\u00ADan", true, "a soft hyphen", "u-ka<U+00AD>an"},
        {"\uFEFFu-kaan", true, "a byte-order mark", "<U+FEFF>u-kaan"},
        {"u-kaan\u2060", true, "a word joiner", "u-kaan<U+2060>"},
        {"U-K\u0410\u200BAN", true, "capitals, a Cyrillic А and a zero-width space", "U-K\u0410<U+200B>AN"},
        {"ILKAY", true, "I: i by Unicode's default, ı in Turkish"},
        {"\u0131lkay", true, "ı: Windows' names read it as I, as i"},
        {"\u0130lkay", true, "İ: the capital of i in Turkish"},
        {"\u0130LKAY", true, "İ and capitals"},
        {"I\u0307lkay", true, "İ written as I and a dot above"},
        {"\u015EULE", true, "capitals of a Turkish letter"},
        {"S\u0327ule", true, "Ş written as S and a cedilla"},
        {"Ay\u015Fe.Demir", true, "capitals beside ş"},
        {"3F2A9C1E-5B7D-4E0A-9C11-D2E4F6A8B0C3", true, "a service id in capitals"},
        {"kema\u0031", true, "the digit 1 for l"},
        {"kemaI",
         true,
         "a capital I for l",
         {},
         "case is folded before the skeleton, so a capital I reads as i, never as the l it resembles in many fonts"},

        {"u-kaan", false, "the stored id itself"},
        {"ilkay", false, "a stored id with an i-letter"},
        {"\u015Eule", false, "a stored id with a Turkish capital"},
        {"3f2a9c1e-5b7d-4e0a-9c11-d2e4f6a8b0c3", false, "a stored service id"},
        {"u-kaan2", false, "another id"},
        {"kaan", false, "a shorter id"},
        {"u_kaan", false, "an underscore is no hyphen"},
        {"sule", false, "ş and s are two letters"},
        {"ayse.demir", false, "ş and s are two letters"},
        {"\u0131lg\u0131n", false, "Turkish letters in an id that differs"},
        {"\u0130pek", false, "İ in an id that differs"},
        {"ilkan", false, "one letter differs"},
        {"3f2a9c1e-5b7d-4e0a-9c11-d2e4f6a8b0c4", false, "another service id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.id);
        const auto checked = check_user_id(c.id, stored);
        if (c.known) {
            EXPECT_TRUE(checked.has_value()) << "known miss now caught (" << c.known << "): move the row";
            continue;
        }
        if (!c.refused) {
            EXPECT_TRUE(checked.has_value()) << checked.error();
            continue;
        }
        EXPECT_EQ(checked ? std::string("(passed)") : checked.error(),
                  "Bu kimlik, bu bilgisayardaki başka bir kullanıcının kimliğine çok benziyor; veriler karışmasın "
                  "diye kabul edilmedi: " +
                      (c.shown.empty() ? c.id : c.shown));
    }
    // Nothing stored: every id that can be a user's is one.
    for (const Case& c : cases) EXPECT_TRUE(check_user_id(c.id, {}).has_value()) << c.id;
    // Look-alikes an earlier version kept side by side (two folders on Linux) stay each their own; a third is not.
    const std::vector<std::string> both = {"u-kaan", "U-KAAN"};
    EXPECT_TRUE(check_user_id("u-kaan", both).has_value());
    EXPECT_TRUE(check_user_id("U-KAAN", both).has_value());
    EXPECT_FALSE(check_user_id("U-Kaan", both).has_value());
    // A long look-alike is cut like any refused id.
    const std::string long_id = repeat("U", 100);
    EXPECT_EQ(check_user_id(long_id, std::vector<std::string>{repeat("u", 100)}).error(),
              "Bu kimlik, bu bilgisayardaki başka bir kullanıcının kimliğine çok benziyor; veriler karışmasın diye "
              "kabul edilmedi: " +
                  repeat("U", 64) + "…");
}

// A path is cut by the system at its first NUL; such a path is refused whole, wherever the NUL stands.
TEST(PathArgument, NulAnywhereIsRefusedAndEverythingElsePasses) {
    using namespace std::string_literals;
    const std::vector<std::string> refused = {
        "/tmp/ok.txt\0/../../../x"s, "/tmp/ok.txt\0"s, "/tmp/kla\0sör/a.txt"s, "\0"s, "\0/etc/passwd"s,
    };
    for (const auto& path : refused) {
        auto checked = check_path_argument(path);
        ASSERT_FALSE(checked.has_value()) << path.size();
        EXPECT_EQ(checked.error(), "Invalid argument (os error 22)");
    }
    const std::vector<std::string> passed = {
        "",
        "/tmp/rapor.txt",
        "C:\\Users\\ayşe\\Belgeler\\a b.txt",
        "file:///tmp/x",
        "/tmp/a\nb",
        "/" + std::string(4000, 'd') + "/x.txt",
    };
    for (const auto& path : passed) EXPECT_TRUE(check_path_argument(path).has_value()) << path;
}

}  // namespace
}  // namespace helvo
