// The scrubber over generated text: a corpus of the pieces the program scrubs in random mixtures, and every
// character in the places where a reader of text looks at single characters (digits, white space, word boundaries,
// letters compared without case). No rule is written here again: what is judged holds whatever the rules are. The
// scrubber only takes spans of the text away and puts a marker of a kind it names in each place; the text outside
// them comes out as it went in, in order; the output is valid UTF-8. Which spans are secrets is judged by the corpora
// written apart from the rules (tests/diagnostics/secret_corpus_test.cpp), which also ask a second pass to change
// nothing: over mixtures of pieces no program prints, it does mask more in about one text of a hundred.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/regex.h"
#include "common/utf8.h"
#include "../test_paths.h"
#include "services/diagnostics/pii_scrub.h"

namespace helvo::services {
namespace {

std::string utf8_of(char32_t cp) {
    std::string out;
    utf8::append(out, cp);
    return out;
}

// The markers the scrubber puts in a masked span's place.
constexpr std::string_view markers[] = {"[REDACTED-TC]", "[REDACTED-PHONE]", "[REDACTED-EMAIL]", "[REDACTED-SECRET]",
                                        "[REDACTED-ID]"};

std::size_t marker_at(std::string_view text, std::size_t at) {
    for (std::string_view marker : markers) {
        if (text.substr(at).starts_with(marker)) return marker.size();
    }
    return 0;
}

// Checks what the scrubber made of `text`: its pieces between markers are the input's (ill-formed bytes read as
// U+FFFD), in order, each where the one before it ended or later; a piece may end with one space the input had as
// other white space or not at all, in front of a marker (a scheme word, one space, the marker); nothing else was
// added. The output is valid UTF-8.
void expect_only_masked(const std::string& text) {
    const std::string input = utf8::decode_lossy(text);
    const std::string out = diagnostics::scrub_pii(text);
    ASSERT_TRUE(utf8::is_valid(out)) << "input: " << ::testing::PrintToString(text);
    std::size_t from = 0;  // in the input
    std::string piece;
    const auto place = [&](bool before_marker) {
        std::size_t found = input.find(piece, from);
        if (before_marker && piece.ends_with(' ')) {
            // (the earlier of the two places: a later one would leave the next pieces no room)
            const std::size_t without = input.find(std::string_view(piece).substr(0, piece.size() - 1), from);
            if (without < found) {
                found = without;
                piece.pop_back();
            }
        }
        EXPECT_NE(found, std::string::npos) << "the output holds \"" << piece << "\" where the input has none:\n"
                                            << ::testing::PrintToString(text) << "\n-- wrote:\n"
                                            << ::testing::PrintToString(out);
        if (found != std::string::npos) from = found + piece.size();
        piece.clear();
        return found != std::string::npos;
    };
    for (std::size_t at = 0; at < out.size();) {
        if (const std::size_t marker = marker_at(out, at)) {
            if (!place(true)) return;
            at += marker;
        } else {
            piece += out[at++];
        }
    }
    place(false);
}

class Corpus {
public:
    explicit Corpus(unsigned seed) : random_(seed) {}

    std::string text() {
        std::string out;
        const int pieces = pick(0, 24);
        for (int i = 0; i < pieces; ++i) {
            out += piece();
            out += one_of(joints_);
        }
        return out;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(0, 99) < percent; }
    template <class List>
    std::string one_of(const List& list) {
        return std::string(list[static_cast<std::size_t>(pick(0, static_cast<int>(std::size(list)) - 1))]);
    }

    // A digit of mostly ASCII, sometimes another script's (one of them unknown to older Unicode versions).
    std::string digit() {
        static const char32_t zeros[] = {U'0', 0x0660, 0x0966, 0xFF10, 0x1D7CE, 0x11F50};
        const int value = pick(0, 9);
        if (chance(92)) return std::string(1, static_cast<char>('0' + value));
        return utf8_of(zeros[pick(0, 5)] + static_cast<char32_t>(value));
    }
    std::string digits(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += digit();
        return out;
    }
    std::string separator() {
        static const char* seps[] = {" ", ".",  "-",      "\t",  "\n",     "\u00A0",    "\u2028", "",      "/",
                                     "_", "  ", "\u2013", " - ", "\u2011", " \u2014  ", "----",   "\u2016"};
        return one_of(seps);
    }

    // An identity number: the checksum digits right or wrong, written plain or grouped.
    std::string identity_number() {
        std::array<int, 11> d{};
        d[0] = pick(1, 9);
        for (int i = 1; i < 9; ++i) d[i] = pick(0, 9);
        const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
        const int even = d[1] + d[3] + d[5] + d[7];
        d[9] = ((odd * 7 - even) % 10 + 10) % 10;
        d[10] = (odd + even + d[9]) % 10;
        if (chance(40)) d[10] = (d[10] + pick(1, 9)) % 10;
        std::string plain;
        for (int v : d) plain += static_cast<char>('0' + v);
        switch (pick(0, 3)) {
            case 0: return plain;
            case 1:
                return plain.substr(0, 3) + separator() + plain.substr(3, 3) + separator() + plain.substr(6, 3) +
                       separator() + plain.substr(9);
            case 2:
                if (chance(50))
                    return plain.substr(0, 3) + separator() + plain.substr(3, 4) + separator() + plain.substr(7);
                return plain.substr(0, 4) + separator() + plain.substr(4, 4) + separator() + plain.substr(8);
            default: return digits(11);
        }
    }

    std::string phone() {
        static const char* prefixes[] = {"",    "0",  "+90",  "+90 ",  "0 ",  "(0", "90", "90 ", "(00",
                                         "90(", "+9", "+900", "+90 (", "0 (", "(",  "x(", "0(0"};
        static const char* codes[] = {"5", "5", "5", "2", "3", "4", "6", "1"};
        std::string out = one_of(prefixes);
        out += chance(90) ? one_of(codes) : digit();
        out += digits(2) + (chance(50) ? separator() : "") + (chance(10) ? ")" : "");
        out += digits(pick(2, 4)) + (chance(50) ? separator() : "");
        out += digits(2) + (chance(50) ? separator() : "") + digits(pick(1, 3));
        return out;
    }

    // A run that may be a key by its shape: hex or base64 of lengths around the limits, padded or not, after
    // characters that do or do not end a run.
    std::string key_shape() {
        static const char* alphabets[] = {"0123456789abcdef",
                                          "0123456789ABCDEF",
                                          "abcdef",
                                          "0123456789",
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
                                          "abcdefghijklmnopqrstuvwxyz-_",
                                          "aZ9",
                                          "aZ",
                                          "a9/",
                                          "Z9_-"};
        static const char* before[] = {"", "", "/", ".", ":", "=", "\\", "x", "(", "\"", "ş"};
        static const char* after[] = {"", "", "=", "==", "===", ".", "/", "ş", ")", "\"", "=x"};
        const std::string alphabet = one_of(alphabets);
        std::string out = one_of(before);
        const int length = pick(28, 46);
        for (int i = 0; i < length; ++i)
            out += alphabet[static_cast<std::size_t>(pick(0, static_cast<int>(alphabet.size()) - 1))];
        return out + one_of(after);
    }

    // A URL with a user part, whole or broken.
    std::string url() {
        static const char* schemes[] = {"https://", "http://", "ftp://", "://", "x:/", "https:///"};
        static const char* users[] = {"ayse", "", "a b", "ş", "a?b", "u#1", "a:b", "x@y"};
        static const char* passwords[] = {"Gizli123", "Gi!zli#1", "", "a/b", "p@ss", "a:b", "ş€", "a,b", "a}b", "%40"};
        static const char* hosts[] = {"hbys.hastane.gov.tr", "10.0.0.5", "hbys", "ayse@x.com", "", "[::1]:8443"};
        std::string out = one_of(schemes) + one_of(users);
        if (chance(85)) out += ":" + one_of(passwords);
        if (chance(85)) out += chance(80) ? "@" : "%40";
        out += one_of(hosts);
        if (chance(50)) out += "/giris?x=1";
        return out;
    }

    std::string email() {
        static const char* locals[] = {"ahmet.yilmaz", "a",     "x+y", "dr_ayse%2",  "-", ".",   "TC", "ş", "a.b-c",
                                       "ayse%",        "x%40y", "%",   "ayşe.kılıç", "Ü", "İ.ı", "é",  "ş%"};
        static const char* domains[] = {"hastane.gov.tr",
                                        "b.c",
                                        "b.cc",
                                        "x-y.com.",
                                        "a.b1",
                                        "ex.c0m",
                                        "a..bc",
                                        "h.gov.tr.x",
                                        "ÇAĞ.com",
                                        "a.bc_d",
                                        "z.tr1",
                                        "hastane",
                                        "1.2.3",
                                        "-x",
                                        "a-",
                                        "1.2x",
                                        ".a",
                                        "12",
                                        "v2_",
                                        "ab.-c",
                                        "çukurova.edu.tr",
                                        "ş",
                                        "1.ı",
                                        "a.ş.",
                                        "é.com",
                                        "ÇAĞ-é"};
        static const char* signs[] = {"@", "@", "%40", "@@", "%4", "%%40", "@%40"};
        std::string out = one_of(locals) + one_of(signs) + one_of(domains);
        if (chance(20)) out = digits(pick(1, 12)) + out;
        return out;
    }

    // A key word in a random mixture of letter cases, with Turkish capitals and the engine's odd case partners.
    std::string key_word() {
        static const char* words[] = {"JSESSIONID",
                                      "hazelcast.sessionId",
                                      "hazelcastsessionid",
                                      "sessionId",
                                      "sifre",
                                      "şifre",
                                      "password",
                                      "passwd",
                                      "pwd",
                                      "secret",
                                      "token",
                                      "apikey",
                                      "api_key",
                                      "api-key",
                                      "parola",
                                      "jeton",
                                      "belirteç",
                                      "belirtec",
                                      "access_token",
                                      "refreshToken",
                                      "clientSecret",
                                      "privateKey",
                                      "key",
                                      "şifrem",
                                      "parolası",
                                      "jetonlarımız",
                                      "belirtecini",
                                      "belirteçim",
                                      "şifreyi",
                                      "parolamı",
                                      "jetonu",
                                      "şifreleri",
                                      "yeniŞifrem",
                                      "HBYS ŞİFREM",
                                      "şifreli",
                                      "şifresiz",
                                      "şifreleme",
                                      "jetonlar",
                                      "parolasız",
                                      "olarak",
                                      "monkey",
                                      "x_key",
                                      "passw",
                                      "tokn",
                                      "bearer",
                                      "basic",
                                      "pass",
                                      "passcode",
                                      "bypass",
                                      "PIN",
                                      "pin",
                                      "spin",
                                      "Cookie",
                                      "Set-Cookie",
                                      "Authorization",
                                      "Proxy-Authorization",
                                      "parolalar",
                                      "şifreler",
                                      "jetonlarda",
                                      "belirteçlerin",
                                      "Parolaları",
                                      "şifrelerle"};
        std::string word = one_of(words);
        std::string out;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char c = word[i];
            if (c == 'i' && chance(10)) {
                out += chance(50) ? "\u0130" : "\u0131";  // İ and ı
            } else if (c == 's' && chance(8)) {
                out += chance(50) ? "\u017F" : "ş";  // long s, or the Turkish letter written for it
            } else if (c == 'k' && chance(10)) {
                out += "\u212A";  // Kelvin sign
            } else if (std::isalpha(static_cast<unsigned char>(c)) && chance(30)) {
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            } else if (word.compare(i, 2, "ş") == 0 && chance(30)) {
                out += chance(50) ? "Ş" : "s";
                ++i;
            } else if ((word.compare(i, 2, "ı") == 0 || word.compare(i, 2, "ç") == 0) && chance(30)) {
                out += word.compare(i, 2, "ı") == 0 ? (chance(50) ? "I" : "i") : (chance(50) ? "Ç" : "c");
                ++i;
            } else {
                out += c;
            }
        }
        return out;
    }

    std::string value() {
        static const char* values[] = {
            "hunter2", "Gizli.42", "\"s3cr3t\"", "'x'", "", "abc def", "a,b", "[x]", "12345678901", "Bearer abcdefghij",
            "ş€😀", "a;Path=/", "x}y", "=", ":", "deposu", "indeksi:", "süresi)", "ışık.", "dosyası..", "yenİ", "Deposu",
            "12:30", "3", "2026-03-04T10:20:30Z", "1/3+2", "3a", "[REDACTED-TC]", "=x", "kEy", "ǆ", "ab-cd",
            "eyJa.eyJb.c", "ÜRETİLMEDİ", "GİZLİ:", "ABc", "ǅ", "—", "->", "¹²", "_", "-_-", "…x", "\\\"gizli\\\"",
            "C:\\Users\\a", "ab\\", "ab\\\\\"", "\\'x\\'", "\\\\\\\"x", "\\", "kedi\\\"", "ab\\\"cd-gizli\" son",
            "my secret-gizli", "a%22b%22 c", "\\u0022x y\\u0022 z", "\\\\u0022x\\u0022 y\\\\u0022", "%22%22x", "\"\"",
            "''x", "kedi123 ama giriş olmuyor", "yanlış", "unuttum", "Değiştir düğmesi", "SIFIRLAYAMIYORUM",
            "'unuttum' x", "unu", "yenİleme", "olarak Kedi.42 girdim", "olarak", "x\ny", "%3Dx", "%3a x", "> x", "=> x",
            "\\\\\"x\\\" y\"", "'a\"b' c", "mi unuttunuz?", "MI", "mike12", "başarıyla değiştirildi.", "3 kez yanlış",
            "3 keziz", "90 günde", "3kez", "90\tGÜN", "ve", "vex", "süresİ doldu", "482913",
            // literals, objects and numbers (kept in a structure)
            "true", "false,\"b\":1}", "null}", "True ", "NONE;", "nil)", "undefined&x=1", "truex", "{\"a\": 1}", "12,",
            "-3.5e2}", "7 ]", "12 x", "1.", "1e", "0.5\n", "YES)", "no ", "Nobody", "yes,x", "NO",
            // a scheme or key word announcing the value below
            "Basic\ndXNlcjpwYXNz", "Bearer \r\n  abcdefghij", "NTLM\n", "Negotiate\tx", "token:\nabc",
            "Yeni şifre\nKedi.42", "şifre\nparola:\n\nx y", "x_password\n1", "passwordX\ny", "PAROLA ->\nz",
            "bypass\nx", "digest\n"};
        return one_of(values);
    }

    std::string key_and_value() {
        static const char* seps[] = {"=",
                                     ":",
                                     "\":\"",
                                     "\": \"",
                                     " = ",
                                     "\" : '",
                                     "'=",
                                     "  :\t",
                                     "\n=\n",
                                     "==",
                                     " ",
                                     ":\"",
                                     "=\"",
                                     " ",
                                     "  ",
                                     "\t",
                                     " \"",
                                     " '",
                                     "\u00A0",
                                     "\n",
                                     " ",
                                     "\" ",
                                     "",
                                     "\\\": \\\"",
                                     "\\\":\\\"",
                                     "\\\\\\\": \\\\\\\"",
                                     " \\\"",
                                     "\\' = \\'",
                                     "=\\\"",
                                     "\\:",
                                     "\\\" : ",
                                     " \\",
                                     "\\\\\" ",
                                     ":=",
                                     "=>",
                                     " => ",
                                     "%3D",
                                     "%3a",
                                     "%22%3A%22",
                                     "%22 %3d %22",
                                     "%27=%27",
                                     "\\u0022:\\u0022",
                                     "\\u0022: \\u0022",
                                     "\\\\u0022:\\\\u0022",
                                     "\\u0027=",
                                     "u0022:",
                                     " olarak ",
                                     " OLARAK \"",
                                     " olarak",
                                     " is ",
                                     " IS '",
                                     " was\n",
                                     " is is ",
                                     ":\n",
                                     "=\r\n  ",
                                     "\n:\n",
                                     "%20",
                                     " \n",
                                     "->",
                                     " -> ",
                                     "\"->",
                                     "-->",
                                     "->\n",
                                     "<-",
                                     " <- \"",
                                     "<--",
                                     " → ",
                                     "⇒",
                                     " ➜\n",
                                     "⟶ '",
                                     " ← ",
                                     "：",
                                     " ：\n",
                                     "→→",
                                     ":\nAuthorization: Basic\n",
                                     ":\nŞifre:\n"};
        // the rest of a longer name, or what is none ("keyboard", "tokens")
        static const char* tails[] = {"1", "_HBYS", "Confirm", "_confirmation", ".tekrar", "-x", "Tekrar", "_", "x",
                                      "A", "board", "s", "2_b.C-d", "Ç", "_ş",
                                      // (a setting's word, whole or inside another)
                                      "_size", "MinLength", "_history_count", "Ttl", "_sizeable", "Maxi", "_MAX",
                                      "2max", "_ttl_x", "SECURE", "_Age-1", "Lenx", "Error", "_exceptions"};
        const std::string tail = chance(25) ? one_of(tails) : "";
        return (chance(20) ? one_of(std::array{"db_", "HBYS_", "x", "yeni", "1", "-", "--", " --", "x-", "---"}) : "") +
               key_word() + tail + one_of(seps) + value();
    }

    // A signed token, whole or broken in one of the ways that decide whether it is one.
    std::string signed_token() {
        static const char* tokens[] = {
            "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c",
            "eyJhbGciOiJub25lIn0.e30.",
            "eyJa.b",
            "eyJ.a.b",
            "eyJa..c",
            "eyJa.b.c.d.e",
            "eyJa.b.c..",
            "eyJ12345678901.5321234567.x",
            "eyJa-b_c.d-e_f.g-h_i",
            "eyj.a.b",
            "EyJa.b.c"};
        static const char* before[] = {"", "", "", "x", "-", "_", "=", "token ", "Bearer ", "\"", "1", "ş"};
        return one_of(before) + one_of(tokens);
    }

    std::string authorisation() {
        static const char* schemes[] = {"Bearer", "bearer", "BASIC",   "Basic",
                                        "baſic",  "bEaReR", "Bearerx", "Bearer%20"};
        static const char* tokens[] = {
            "eyJhbGciOiJIUzI1NiJ9.e30.sig", "dXNlcjpwYXNz", "short", "abcdefgh", "abcdefg", "a+b/c=d_e-f.g",
            "K\u212AK\u212Aſſſſ",           "12345678"};
        std::string spaces = one_of(std::array{" ", "  ", "\t", "\n", "", "\u00A0", "%20", "%20 "});
        return one_of(schemes) + spaces + one_of(tokens);
    }

    // An element whose name may hold a key word, with or without attributes, its text, and its end.
    std::string element() {
        static const char* names[] = {"password", "ns:Password", "apiKey", "şifre", "userToken", "monkey",
                                      "name",     "PAROLAM",     "a",      "",      "/password", "password/"};
        static const char* attributes[] = {"", "", " type=\"x\"", "\ttype='a'", "\n", " a>b", " /", "="};
        static const char* texts[] = {"gizli 1", "", "x<y", "12345678901", "a@b.cd", " ", "Kedi.42\nson"};
        const std::string name = one_of(names);
        std::string out = "<" + name + one_of(attributes) + (chance(90) ? ">" : "") + one_of(texts);
        if (chance(70)) out += "</" + name + ">";
        return out;
    }

    // An authorisation header of the digest scheme, whole or broken.
    std::string digest() {
        static const char* schemes[] = {"Digest", "digest", "DIGEST", "Digeſt", "xDigest", "Digests"};
        static const char* params[] = {"username=\"ali\", realm=\"h\", response=\"6629fae4\"",
                                       "a=b",
                                       "a =b",
                                       "=x",
                                       "algoritması",
                                       "nonce",
                                       "\"x\"=y",
                                       "a_b-c=1"};
        static const char* spaces[] = {" ", "  ", "%20", "\n", "", "\t%20"};
        return one_of(schemes) + one_of(spaces) + one_of(params);
    }

    // A pair whose name may hold a key word, its value member or element somewhere after it or before it, written as JSON,
    // XML or YAML prints them, whole or broken.
    std::string pair() {
        static const char* namings[] = {"{\"name\": \"", "{\"Name\":\"",        "\"ParameterKey\": \"",
                                        "<add key=\"",   "<setting name=\"",    "- name: ",
                                        "name=",         "'key' = '",           "\"name\": '",
                                        "xname: ",       "\"name': \"",         "settingName: ",
                                        "<entry key=\"", "{\"db.password\": {", "'apiKey':{"};
        static const char* names[] = {"DB_PASSWORD",  "/prod/db/password",
                                      "HbysPassword", "şifre",
                                      "api-key",      "token_x",
                                      "user",         "password1",
                                      "Hotkey",       "",
                                      "pass word",    "a\"b",
                                      "Parolalar",    "x{y"};
        static const char* closings[] = {"\"", "'", "", "\" ", "\"\n"};
        static const char* between[] = {", ",
                                        " ",
                                        "\n    ",
                                        ",\n  \"Type\": \"SecureString\",\n  ",
                                        "> ",
                                        "\" serializeAs=\"String\">\n  ",
                                        "}, {",
                                        "\n- name: X\n  ",
                                        "\n\n\n\n\n",
                                        "</x>",
                                        "/>",
                                        "\"name\": \"y\", ",
                                        ", \"key\":1, ",
                                        ""};
        static const char* opens[] = {"\"value\": \"",   "\"Value\":",       "value=\"",  "<value>",     ">",
                                      "value: ",         "ParameterValue: ", "'value'='", "valueFrom: ", "< value>",
                                      "\"value\": \"\"", "value = '"};
        static const char* values[] = {"Gizli123\"", "x y",   "\"", "12345678901", "a\\\"b\" c", "</value>",
                                       "",           "true}", "ş"};
        // (or the value first, the name after it)
        if (chance(30)) {
            return one_of(opens) + one_of(values) + one_of(between) + one_of(namings) + one_of(names) +
                   one_of(closings);
        }
        return one_of(namings) + one_of(names) + one_of(closings) + one_of(between) + one_of(opens) + one_of(values);
    }

    // A password on a client's command line, the client named as it is run.
    std::string client_command() {
        static const char* clients[] = {"sqlcmd",
                                        "SQLCMD.EXE",
                                        "/opt/mssql-tools/bin/sqlcmd",
                                        "bcp",
                                        "osql",
                                        "zip",
                                        "unzip",
                                        "7z",
                                        "7Z.exe",
                                        "7za",
                                        "rar",
                                        "unrar",
                                        "plink",
                                        "pscp",
                                        "mysql",
                                        "psql",
                                        "sqlcmdx",
                                        "x7z",
                                        "C:\\Tools\\PuTTY\\plink.exe",
                                        "\"C:\\Program Files\\7-Zip\\7z.exe\"",
                                        "redis-cli",
                                        "7z'",
                                        "curl",
                                        "lftp",
                                        "smbclient",
                                        "ldapsearch",
                                        "openssl",
                                        "ipmitool",
                                        "schtasks",
                                        "xcurl"};
        static const char* middles[] = {" ", " -S db -U sa ", " a -mx9 ", " -ssh ayse@hbys ", " x.zip ", "\t"};
        static const char* options[] = {"-P",   "-p",  "-pw",    "-P ",     "-p ",          "-pw ", "-P-x",
                                        "-p\t", "-Pw", "-a ",    "-a",      "-hp",          "-u ",  "-u",
                                        "-U ",  "-w ", "-k ",    "-kfile ", "--user ",      "/rp ", "/RP ",
                                        "/rp",  "-W ", "--user", "-w",      "--user-agent "};
        static const char* values[] = {
            "Gizli123 -Q \"x\"", "'a b'",        "-h",     "",         "x\nnext", "rapor:Gizli1 https://h",
            "rapor,Gizli1 ftp",  "rapor%Gizli1", "rapor:", "rapor: x", ":x",      "rapor%-x"};
        return one_of(clients) + one_of(middles) + one_of(options) + one_of(values);
    }

    // "user/password[@service]" after an Oracle client's name, and the near misses.
    std::string oracle_login() {
        static const char* heads[] = {
            "sqlplus ",          "SQL> connect ", "CONN ",   "rman target ",         "imp userid=",
            "sqlldr -s userid=", "exp ",          "expdp\t", "/u01/bin/sqlplus -L ", "sqlplus.exe ",
            "xsqlplus ",         "connect to ",   "conn-",   "rman catalog  ",       "EXPDP USERID=",
            "tkprof -x"};
        static const char* users[] = {"hbys/", "sys/", "1x/", "a_b$#/", "/", "hbys", "h/", "ş/"};
        static const char* passwords[] = {
            "Hbys.2024!@oradb:1521/HBYS", "Gizli.Is!", "x", "", "@HBYS", "a/b@c", "p\"q", "Ş€ x", "a\tb"};
        return one_of(heads) + one_of(users) + one_of(passwords);
    }

    // A password a phrase gives: "net use", a statement's "IDENTIFIED BY", ConvertTo-SecureString, an option's name
    // in quotes in an argument list; and the near misses of each.
    std::string phrase_command() {
        if (chance(30)) return oracle_login();
        static const char* heads[] = {"",          "CREATE USER r ", "grant all to r ", "patient ",
                                      "x_user ",   "net use ",       "net use Z: ",     "NET USE * ",
                                      "xnet use ", "args=[",         "$p = ",           "User\n"};
        static const char* phrases[] = {"IDENTIFIED BY ",
                                        "identified  by ",
                                        "Identified by\t",
                                        "\\\\fs01\\r ",
                                        "\\\\fs01\\r /user:a\\b ",
                                        "ConvertTo-SecureString ",
                                        "ConvertTo-SecureString -String ",
                                        "\"--password\",",
                                        "'--token', ",
                                        "\"--password\"',",
                                        "x\"--secret\",",
                                        "\"--api-key\" , ",
                                        "\"--passwords\","};
        static const char* values[] = {
            "'Gizli 1'", "\"\"",        "Gz;x",  "-x",    "'a",        "\"b\" identified by c",
            "* /user:a", "/persistent", "Z: pw", "pw2 x", "x\nuser a", "[REDACTED-SECRET]"};
        return one_of(heads) + one_of(phrases) + one_of(values);
    }

    std::string odd_character() {
        static const char32_t odd[] = {0x00B2, 0x0301, 0x0307, 0x00A0,  0x0085,   0x2028, 0x3000, 0x200B, 0x180E,
                                       0xFEFF, 0x203F, 0xFF3F, 0x1F600, 0x10FFFF, 0xFFFD, 0x00AD, 0x0130, 0x0131};
        if (chance(70)) return utf8_of(odd[pick(0, static_cast<int>(std::size(odd)) - 1)]);
        char32_t cp = static_cast<char32_t>(pick(0x80, 0x10FFFF));
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xE000;
        return utf8_of(cp);
    }

    std::string broken_bytes() {
        static const char* broken[] = {"\xFF",     "\xC3",         "\xE2\x82",         "\xF0\x9F\x98",
                                       "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
                                       "\xBF\xBF", "\xC3\x28",     "\xE2\x28\xA1"};
        return one_of(broken);
    }

    std::string piece() {
        static const char* words[] = {"Hasta",
                                      "listesi",
                                      "için",
                                      "kayıtlı",
                                      "Ayşe",
                                      "Dahiliye",
                                      "süre",
                                      "ms",
                                      "konsültasyon",
                                      "İSTANBUL",
                                      "ığüşöç",
                                      "[REDACTED-TC]",
                                      "TC",
                                      "tel",
                                      "port",
                                      "localhost",
                                      "id_",
                                      "x²",
                                      "Cookie:",
                                      "Authorization:",
                                      "->",
                                      "- ",
                                      "-----BEGIN PRIVATE KEY-----",
                                      "-----BEGIN RSA PRIVATE KEY-----",
                                      "-----END PRIVATE KEY-----",
                                      "-----END RSA PRIVATE KEY-----",
                                      "-----END PUBLIC KEY-----",
                                      "Private-Lines: 2\nPpk+/Short==",
                                      "Private-Lines:1 \r\nab\r\ncd",
                                      "Private-Lines: x",
                                      "PROPERTY CHANGE: Modifying DbPwd property. Its current value is '",
                                      "'. Its new value: '",
                                      "ST-2-",
                                      "TGT-",
                                      "proxy-user ",
                                      "proxy_user='",
                                      "snmp-server community",
                                      "enable secret 0 ",
                                      "username u privilege 15 password 7",
                                      " TACACS-Server key 7 ",
                                      "ntp authentication-key 1 md5 ",
                                      ": PSK \"",
                                      ": XAUTH ",
                                      "AUTH lis x1",
                                      "6379> AUTH x",
                                      "] \"AUTH\" \"",
                                      "login[password]=",
                                      "u.setPassword(",
                                      "SetSifre",
                                      "set",
                                      "a[db_token]",
                                      "[",
                                      "]=",
                                      "mysql",
                                      "/usr/bin/psql",
                                      "-u",
                                      "-p",
                                      "-pX",
                                      "/p:",
                                      "/P:x=",
                                      "ftp.login(",
                                      "HTTPBasicAuth(",
                                      "pymysql.connect(",
                                      "ldap_bind(",
                                      "prime1:",
                                      "şifre —",
                                      "Şifre;Ab12cd34",
                                      "| Tr_2026x",
                                      "https://h.local/api/webhooks/1/",
                                      "://a.b/bot7:Xy12345678901234abcd",
                                      "coefficient:",
                                      "\n    4a:9f",
                                      "{\"a\":",
                                      "}",
                                      "null",
                                      "(",
                                      ")",
                                      "\"",
                                      "'",
                                      ",",
                                      ";",
                                      "+",
                                      "@",
                                      "%",
                                      "_",
                                      "-",
                                      ".",
                                      ":",
                                      "="};
        switch (pick(0, 20)) {
            case 0: return identity_number();
            case 1: return phone();
            case 2: return email();
            case 3: return key_and_value();
            case 4: return authorisation();
            case 5: return digits(pick(1, 14));
            case 6: return odd_character();
            case 7: return chance(30) ? broken_bytes() : one_of(words);
            case 8: return signed_token();
            case 9: return element();
            case 10: return digest();
            case 11: return url();
            case 12: return key_shape();
            case 13:
                return one_of(std::array{"HATA-", "E-", "Ş-", "a-", "-", "ÇA-", "X--", "H-"}) + digits(pick(4, 12));
            case 14: return pair();
            case 15: return client_command();
            case 16: return phrase_command();
            default: return one_of(words);
        }
    }

    std::mt19937 random_;
    static constexpr const char* joints_[] = {" ", " ",  " ",    "",       "\n", ", ", "; ", "\t",   "=",
                                              ":", "  ", "\r\n", "\u00A0", "-",  ".",  "\r", " \n ", "\n\n"};
};

TEST(ScrubPiiGenerated, OnlyMasksOverAGeneratedCorpus) {
    Corpus corpus(20261214);
    std::string joined;
    for (int i = 0; i < 30000; ++i) {
        const std::string text = corpus.text();
        expect_only_masked(text);
        if (::testing::Test::HasFatalFailure()) return;
        if (joined.size() < 400'000) joined += text + "\n";
    }
    // Long texts too: segments far from the start, many of them in one text.
    expect_only_masked(joined);
}

// The corpora of secrets as printed and of innocent lines (see tests/diagnostics/secret_corpus_test.cpp), each block
// alone and each file as one text.
TEST(ScrubPiiGenerated, OnlyMasksTheCorpora) {
    for (const char* name : {"scrub_secrets.txt", "scrub_innocent.txt"}) {
        std::ifstream in(helvo::testing::source_path("/tests/helvo_core/fixtures/") + name);
        ASSERT_TRUE(in.good()) << name;
        const std::string text(std::istreambuf_iterator<char>(in), {});
        expect_only_masked(text);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t next = text.find("\n===", at + 1);
            expect_only_masked(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            at = next == std::string::npos ? text.size() : next + 1;
        }
    }
}

// Every character of the text (the code points of all planes, surrogates left out) in one string.
const std::string& every_character() {
    static const std::string all = [] {
        std::string out;
        for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
            if (cp < 0xD800 || cp > 0xDFFF) utf8::append(out, cp);
        }
        return out;
    }();
    return all;
}

// The characters the engine takes for `pattern` (one character each).
std::vector<char32_t> characters_matching(std::string_view pattern) {
    auto regex = Regex::compile(pattern);
    EXPECT_TRUE(regex);
    std::vector<char32_t> found;
    auto matches = regex->find_all(every_character());
    EXPECT_TRUE(matches);
    for (const auto& m : *matches) found.push_back(utf8::next(every_character(), m.start).code_point);
    return found;
}

// Digits are the digits of every script: eleven of any script's decimal digits standing alone are an identity number
// and ten from 5 a mobile number, and none of them comes out, as the Latin ones do not.
TEST(ScrubPiiGenerated, DigitsOfEveryScript) {
    const std::vector<char32_t> digits = characters_matching(R"(\d)");
    ASSERT_GT(digits.size(), 600u);
    // The zeros: digits stand in rows of ten from a zero, rows of several sets of digits one after another.
    std::vector<char32_t> zeros;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const bool row_starts = i == 0 || digits[i - 1] != digits[i] - 1;
        if (row_starts || (!zeros.empty() && digits[i] - zeros.back() == 10)) zeros.push_back(digits[i]);
    }
    EXPECT_GT(zeros.size(), 60u);
    for (char32_t zero : zeros) {
        const auto written = [&](std::string_view latin) {
            std::string out;
            for (char c : latin) out += utf8_of(zero + static_cast<char32_t>(c - '0'));
            return out;
        };
        for (const std::string latin : {"10000000146", "5321234567"}) {
            const std::string number = written(latin);
            const std::string text = "Hasta " + number + " kayıtlı";
            const std::string out = diagnostics::scrub_pii(text);
            EXPECT_EQ(out.find(number.substr(0, number.size() / 2)), std::string::npos)
                << "U+" << std::hex << static_cast<unsigned>(zero) << ": " << out;
            EXPECT_TRUE(out.starts_with("Hasta") && out.ends_with(" kayıtlı")) << out;
            expect_only_masked(text);
        }
    }
}

// Each letter of each key word and scheme word replaced by every character the engine matches it with when case
// is ignored, by the Turkish letters and their look-alikes, and the token characters likewise.
TEST(ScrubPiiGenerated, KeyWordLettersInEveryCaseForm) {
    const std::vector<std::string> words = {"jsessionid",  "hazelcast.sessionid",
                                            "sessionid",   "sifre",
                                            "şifre",       "password",
                                            "passwd",      "pwd",
                                            "secret",      "token",
                                            "apikey",      "api_key",
                                            "parola",      "jeton",
                                            "belirteç",    "belirtec",
                                            "key",         "şifremi",
                                            "parolası",    "jetonumuzu",
                                            "belirtecini", "bearer",
                                            "basic",       "digest"};
    // Every character that is some letter of the words without regard to case, found in one search of all.
    std::u32string all_letters;
    for (const auto& word : words) {
        for (char32_t cp : utf8::to_code_points(word)) {
            if (cp != U'.' && cp != U'_' && all_letters.find(cp) == std::u32string::npos) all_letters += cp;
        }
    }
    const std::vector<char32_t> candidates = characters_matching("(?i)[" + utf8::from_code_points(all_letters) + "]");
    const auto forms_of = [&](char32_t letter) {
        std::vector<char32_t> forms = {0x0130, 0x0131, 0x017F, 0x212A, U'ç', U'Ç', U'ğ', U'Ğ',
                                       U'ö',   U'Ö',   U'ş',   U'Ş',   U'ü', U'Ü', U'i', U'I'};
        auto same = Regex::compile("(?i)^" + utf8_of(letter) + "$");
        for (char32_t cp : candidates) {
            if (*same->is_match(utf8_of(cp))) forms.push_back(cp);
        }
        return forms;
    };
    for (const auto& word : words) {
        const auto letters = utf8::to_code_points(word);
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const std::vector<char32_t> forms = forms_of(letters[i]);
            std::string batch;
            for (char32_t form : forms) {
                std::string text;
                for (std::size_t k = 0; k < letters.size(); ++k) text += utf8_of(k == i ? form : letters[k]);
                batch += text + "=v1 " + text + " abcdefgh1 " + text + " a=b\n<" + text + ">x\n";
            }
            expect_only_masked(batch);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    std::string tokens;
    for (char32_t cp : characters_matching(R"((?i)[A-Za-z0-9._\-+/=])")) {
        tokens += "Bearer abcdefg" + utf8_of(cp) + " basic " + utf8_of(cp) + "bcdefgh\n";
    }
    expect_only_masked(tokens);
}

// Every character next to digits, e-mail addresses, key words and scheme words: it decides the boundaries, ends
// a run of digits, is or is not white space, and so decides where the scan may cut the text.
TEST(ScrubPiiGenerated, EveryCharacterInTheSingleCharacterPlaces) {
    const std::string contexts[] = {
        "12345{}678901",        "{}12345678901{}",     "a{}b@c.de{}",       "token{}=x{}y",
        "tel{}532 123 45 67{}", "Bearer{}abcdefghi",   "123{}456{}789{}01", "1234{}5678{}901",
        "{}5321234567",         "0{}532{}123{}45{}67", "{}token{}x{}y",     "key {}abc{}",
        "parola 1{}2",          "{}eyJa{}b.c{}",       "x eyJa.b{}c.d{}",   "{}şifrem{}x{}y",
        "password{}=>{}x",      "<token{}>x{}",        "a{}%40b{}",         "Digest{}a{}=b",
        "şifre olarak{}x",      "x\n{}pwd:\n{}y",      "{}Key{}\"a{}\"",    "hazelcast{}sessionId=a"};
    for (const auto& context : contexts) {
        std::string batch;
        for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            // Every character of the first planes; a sample of the rest, where classes change rarely.
            if (cp >= 0x3400 && cp % 61 != 0) continue;
            std::string text = context;
            const std::string ch = utf8_of(cp);
            for (auto at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + ch.size())) {
                text.replace(at, 2, ch);
            }
            batch += text + " | ";
            if (batch.size() > 8192) {
                expect_only_masked(batch);
                if (::testing::Test::HasFatalFailure()) return;
                batch.clear();
            }
        }
        expect_only_masked(batch);
    }
}

}  // namespace
}  // namespace helvo::services
