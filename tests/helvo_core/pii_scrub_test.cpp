#include "services/diagnostics/pii_scrub.h"

#include <gtest/gtest.h>

namespace helvo::services {
namespace {

struct ScrubCase {
    std::string_view what;
    std::string_view input;
    std::string_view expected;
};

void expect_scrubbed(std::span<const ScrubCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(services::diagnostics::scrub_pii(c.input), c.expected);
    }
}

TEST(ScrubPii, IdentityNumbersAndDigitRuns) {
    const ScrubCase cases[] = {
        {"empty", "", ""},
        {"nothing to do", "Hasta listesi 2024 yılı için yüklendi", "Hasta listesi 2024 yılı için yüklendi"},
        {"plain", "TC 12345678901 kayıtlı", "TC [REDACTED-TC] kayıtlı"},
        {"3-3-3-2 spaces", "no: 123 456 789 01.", "no: [REDACTED-TC]."},
        {"3-3-3-2 hyphens", "123-456-789-01", "[REDACTED-TC]"},
        {"4-4-3 dots", "1234.5678.901", "[REDACTED-TC]"},
        {"glued to letters", "abc12345678901", "abc12345678901"},
        {"glued to a unit", "süre 123456ms", "süre 123456ms"},
        {"duration with unit", "süre 123456 ms", "süre [REDACTED-ID] ms"},
        {"port of five digits", "localhost:54321 açık", "localhost:[REDACTED-ID] açık"},
        {"four digits stay", "port 8080, yıl 2026", "port 8080, yıl 2026"},
        {"Arabic-Indic digits", "kimlik ١٢٣٤٥٦٧٨٩٠١", "kimlik [REDACTED-TC]"},
        // "²" is not a word character, so a boundary stands between it and the digits.
        {"superscript before digits", "x²12345", "x²[REDACTED-ID]"},
        // A combining mark is a word character: no boundary after the last digit.
        {"combining mark after digits", "12345\u0301 ve 67890", "12345\u0301 ve [REDACTED-ID]"},
        {"underscore glues", "id_12345", "id_12345"},
    };
    expect_scrubbed(cases);
}

TEST(ScrubPii, MobileNumbers) {
    const ScrubCase cases[] = {
        {"ten digits", "5321234567", "[REDACTED-PHONE]"},
        {"grouped with spaces", "(532 123 45 67)", "([REDACTED-PHONE])"},
        {"leading zero, dots", "0532.123.45.67", "[REDACTED-PHONE]"},
        {"leading zero, hyphens", "0532-123-45-67", "[REDACTED-PHONE]"},
        // Eleven digits: the identity rule runs first.
        {"leading zero, no separators", "05321234567", "[REDACTED-TC]"},
        // A space and "+" are both non-word characters, so the match starts at the space after "+90".
        {"+90 then space", "Tel: +90 532 123 45 67", "Tel: +90[REDACTED-PHONE]"},
        // The match may begin at a space that follows a word character, and takes the space with it.
        {"after a word", "tel 532 123 45 67", "tel[REDACTED-PHONE]"},
        // No boundary in front of "5" inside "+905...": the twelve digits fall to the digit-run rule.
        {"+90 glued", "Tel: +905321234567", "Tel: +[REDACTED-ID]"},
    };
    expect_scrubbed(cases);
}

TEST(ScrubPii, EmailAndSecrets) {
    const ScrubCase cases[] = {
        {"email", "mail ahmet.yilmaz@hastane.gov.tr adresine", "mail [REDACTED-EMAIL] adresine"},
        {"key=value", "password=hunter2 tamam", "password=[REDACTED-SECRET] tamam"},
        {"JSON member keeps its quotes", R"({"password": "s3cr3t", "x": 1})",
         R"({"password": "[REDACTED-SECRET]", "x": 1})"},
        {"key word inside a longer name", "access_token=abc.def&x=1", "access_token=[REDACTED-SECRET]"},
        {"cookie keeps its attributes", "Cookie: JSESSIONID=ABC123XYZ; Path=/",
         "Cookie: JSESSIONID=[REDACTED-SECRET]; Path=/"},
        {"only the first word of the value", "şifre: gizli kelime burada", "şifre: [REDACTED-SECRET] kelime burada"},
        {"plain capital I folds", "ŞIFRE=abc", "ŞIFRE=[REDACTED-SECRET]"},
        {"dotted capital İ does not fold", "ŞİFRE=abc", "ŞİFRE=abc"},
        {"Turkish key words", "parola=p1 Parola: \"p2\" JETON=j1 belirteç: b1 Belirtec=b2",
         "parola=[REDACTED-SECRET] Parola: \"[REDACTED-SECRET]\" JETON=[REDACTED-SECRET] belirteç: [REDACTED-SECRET] "
         "Belirtec=[REDACTED-SECRET]"},
        {"Turkish key word inside a longer name", "yeniParola=y", "yeniParola=[REDACTED-SECRET]"},
        {"api key variants", "API-KEY: k1 apikey=k2 api_key='k3'",
         "API-KEY: [REDACTED-SECRET] apikey=[REDACTED-SECRET] api_key='[REDACTED-SECRET]'"},
        {"bearer token", "Authorization: Bearer abcdefgh.12345", "Authorization: Bearer [REDACTED-SECRET]"},
        {"basic keeps its case", "BASIC    dXNlcjpwYXNz", "BASIC [REDACTED-SECRET]"},
        {"short token stays", "bearer short", "bearer short"},
        // The key word rule takes only the scheme word; the token after it is no longer after a scheme word.
        {"token=Bearer", "token=Bearer abcdefghijk", "token=[REDACTED-SECRET] abcdefghijk"},
    };
    expect_scrubbed(cases);
}

// JSON inside a JSON string (a request body logged as text): the quotes around the key word and the value are
// escaped, once or at every level of nesting; the escaping backslashes stay, the value goes whole.
TEST(ScrubPii, SecretsBehindEscapedQuotes) {
    const ScrubCase cases[] = {
        {"password in a logged body", R"({"body": "{\"password\": \"hunter2\"}"})",
         R"({"body": "{\"password\": \"[REDACTED-SECRET]\"}"})"},
        {"token and apiKey", R"(istek gövdesi: {\"token\":\"abc.def\",\"apiKey\":\"K-9\"})",
         R"(istek gövdesi: {\"token\":\"[REDACTED-SECRET]\",\"apiKey\":\"[REDACTED-SECRET]\"})"},
        {"two levels of nesting", R"({\\\"parola\\\": \\\"Gizli.42\\\"})",
         R"({\\\"parola\\\": \\\"[REDACTED-SECRET]\\\"})"},
        {"single quotes escaped", R"(şifre=\'kedi\')", R"(şifre=\'[REDACTED-SECRET]\')"},
        {"after its name and a blank", R"(parola \"Kedicik\" girildi)", R"(parola \"[REDACTED-SECRET]\" girildi)"},
        {"a backslash inside the value is the value's", R"(password=C:\Users\x tamam)",
         "password=[REDACTED-SECRET] tamam"},
        {"a backslash without a quote is no separator", R"(password\: x)", R"(password\: x)"},
        {"the program's own words stay", R"(token \"deposu\" erişilemez)", R"(token \"deposu\" erişilemez)"},
    };
    expect_scrubbed(cases);
}

// A secret written after its name and white space goes like one after "=" or ":", and a signed token goes by its
// shape; the program's own lines, words in lower case after a key word, and times and counts stay readable.
TEST(ScrubPii, SecretsAfterTheirNameAndSignedTokens) {
    const ScrubCase secrets[] = {
        {"signed token after its name", "token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2ln-bmF0_dXJl geçerli",
         "token [REDACTED-SECRET] geçerli"},
        {"signed token anywhere", "adres /giris?t=eyJhbGciOiJub25lIn0.e30. açıldı",
         "adres /giris?t=[REDACTED-SECRET] açıldı"},
        {"signed token with digits", "x eyJ12345678901.5321234567.abc", "x [REDACTED-SECRET]"},
        {"master key after its name", "key q1w2E3r4T5y6U7i8O9p0A1s2D3f4G5h6J7k8L9z0X1c= yüklendi",
         "key [REDACTED-SECRET] yüklendi"},
        {"password after its Turkish name", "parola Gizli.42 girildi", "parola [REDACTED-SECRET] girildi"},
        {"a capitalised word", "Parola Kedicik", "Parola [REDACTED-SECRET]"},
        {"quoted, after a tab", "şifre\t'Kedi!'", "şifre\t'[REDACTED-SECRET]'"},
        {"after several blanks", "PASSWORD   kediSever", "PASSWORD   [REDACTED-SECRET]"},
        {"key word at the end of a name", "refresh_token Zx9-Qw, api key AbC123",
         "refresh_token [REDACTED-SECRET], api key [REDACTED-SECRET]"},
        {"a scheme word after a key word", "token Bearer abcdefghijk", "token [REDACTED-SECRET] [REDACTED-SECRET]"},
        {"key=value keeps working", "key=abc Key: def", "key=[REDACTED-SECRET] Key: [REDACTED-SECRET]"},
    };
    expect_scrubbed(secrets);
    const ScrubCase look_alikes[] = {
        {"the program's own lines", "[hbys] parola indeksi yazılamadı: disk dolu",
         "[hbys] parola indeksi yazılamadı: disk dolu"},
        {"a page line", "token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı",
         "token deposu erişilemez, çevrimdışı kimlik yok — giriş ekranı"},
        {"a word in capitals", "Keychain erişilemiyor: yok. KEY ÜRETİLMEDİ — sistemin keychain servisini kontrol edin",
         "Keychain erişilemiyor: yok. KEY ÜRETİLMEDİ — sistemin keychain servisini kontrol edin"},
        {"marks alone", "Geçici parola — devam etmek için, key -> değer",
         "Geçici parola — devam etmek için, key -> değer"},
        {"a word closed by a mark", "email password keychain'e taşındı; token yenilendi. (key süresi)",
         "email password keychain'e taşındı; token yenilendi. (key süresi)"},
        {"counts and times", "token 3 kez, key 1/3, jeton 2026-03-04T10:20:30Z tarihinde, parola 10:20",
         "token 3 kez, key 1/3, jeton 2026-03-04T10:20:30Z tarihinde, parola 10:20"},
        {"key words inside words", "monkey Business, hotkey F9, tokens Abc, keyboard X1",
         "monkey Business, hotkey F9, tokens Abc, keyboard X1"},
        {"not a signed token", "eyJ yok, eyJa.b, xeyJa.b.c, eyj.a.b", "eyJ yok, eyJa.b, xeyJa.b.c, eyj.a.b"},
        {"the separator of key=value stays", "password = x", "password = [REDACTED-SECRET]"},
        {"the log's own time", "2026-12-15T04:39:30.042Z [INFO] [app:sidecar] spawn ok — pipes hot",
         "2026-12-15T04:39:30.042Z [INFO] [app:sidecar] spawn ok — pipes hot"},
    };
    expect_scrubbed(look_alikes);
}

TEST(ScrubPii, InvalidUtf8IsDecodedThenScrubbed) {
    EXPECT_EQ(services::diagnostics::scrub_pii("TC 12345678901 \xFF\xFE son"), "TC [REDACTED-TC] \uFFFD\uFFFD son");
    // A broken byte between digits separates them like any non-word character.
    EXPECT_EQ(services::diagnostics::scrub_pii("123\x80"
                                               "45678"),
              "123\uFFFD[REDACTED-ID]");
}

// Strings and member names at every depth; numbers and the rest stay. An identity number used as a member name goes
// like one in a value, and names that scrub to one text stay apart.
TEST(ScrubJsonStrings, ScrubsStringsAndMemberNamesAtEveryDepth) {
    auto value = nlohmann::json::parse(R"json({
        "12345678901": "tc 12345678901",
        "count": 12345678901,
        "ok": true,
        "none": null,
        "nested": [["mail a.b@c.com"], {"password": "password=x"}],
        "byPatient": {"10000000146": {"ad": "a.b@c.com"}, "10000000147": 2, "[REDACTED-TC] (2)": 3, "P-1": 4}
    })json");
    services::diagnostics::scrub_json_strings(value);
    EXPECT_EQ(value, nlohmann::json::parse(R"json({
        "[REDACTED-TC]": "tc [REDACTED-TC]",
        "count": 12345678901,
        "ok": true,
        "none": null,
        "nested": [["mail [REDACTED-EMAIL]"], {"password": "password=[REDACTED-SECRET]"}],
        "byPatient": {"[REDACTED-TC]": {"ad": "[REDACTED-EMAIL]"}, "[REDACTED-TC] (3)": 2, "[REDACTED-TC] (2)": 3,
                      "P-1": 4}
    })json"));

    // Members keep their order where the value keeps one.
    auto ordered = nlohmann::ordered_json::parse(R"({"z": "5321234567", "05321234567": 5321234567, "a": [1]})");
    services::diagnostics::scrub_json_strings(ordered);
    EXPECT_EQ(ordered.dump(), R"({"z":"[REDACTED-PHONE]","[REDACTED-TC]":5321234567,"a":[1]})");
}

}  // namespace
}  // namespace helvo::services
