// The doctor's notes through the page's two commands: sealing checked with Node's AES-GCM, the id rules, the
// merge of older note folders (and what it must keep), and failures that must not cost the stored note.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include "services/keys/crypto.h"
#include "store_env.h"

namespace helvo::testing {
namespace {

class NotesTest : public StoreEnv {
protected:
    void SetUp() override {
        key_ = provision("u1");
        sign_in("u1");
    }
    fs::path patient(const std::string& id = "p1") const { return user_dir("u1") / "patients" / id; }
    fs::path note_file(const std::string& id = "p1") const { return patient(id) / "notes.md"; }

    json read(const std::string& id = "p1") { return value_of("note_read", {{"patientId", id}}); }
    void write(const std::string& text, const std::string& id = "p1") {
        EXPECT_EQ(value_of("note_write", {{"patientId", id}, {"text", text}}), nullptr);
    }

    Bytes key_;
};

// Makes every file write beyond `bytes` fail with "File too large" for the scope: a write failure that does not
// depend on permissions, which the tests' root user would override.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_;
};

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(NotesTest, AWrittenNoteReadsBackByteForByteAndNodeOpensIt) {
    EXPECT_EQ(read(), nullptr) << "no note yet";
    EXPECT_FALSE(fs::exists(patient())) << "reading creates nothing";

    const std::string text = "  \n# Öykü\r\nAteş 38,5 °C — ağrı yok.\t\n\n  ";
    write(text);
    EXPECT_EQ(read(), text);

    const std::string stored = read_file(note_file());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0], '\x01');
    EXPECT_EQ(node_open(key_, stored), text);
    EXPECT_EQ(names_in(patient()), std::vector<std::string>{"notes.md"}) << "no temporary file left";

    // Another user cannot open it, and says where the note is.
    provision("u2");
    fs::create_directories(user_dir("u2") / "patients" / "p1");
    fs::copy_file(note_file(), user_dir("u2") / "patients/p1/notes.md");
    sign_in("u2");
    const std::string error = error_of("note_read", {{"patientId", "p1"}});
    EXPECT_EQ(error, "Not çözülemedi (" + (user_dir("u2") / "patients/p1/notes.md").string() +
                         "): Cipher error: AES-256-GCM işlemi başarısız (authenticate/decrypt)");
}

TEST_F(NotesTest, PatientIdRules) {
    const std::string bad_id = "Geçersiz hasta ID", unsafe = "Hasta ID güvenlik ihlali";
    std::string two_byte_letters;
    for (int i = 0; i < 33; ++i) two_byte_letters += "ş";
    struct Case {
        std::string id;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {std::string(64, 'a'), std::nullopt},
        {std::string(65, 'a'), bad_id},
        {two_byte_letters, bad_id},  // 33 letters, 66 bytes
        {two_byte_letters.substr(2), std::nullopt},
        {"", bad_id},
        {std::string(64, 'a') + "/", bad_id},  // length is tested first
        {"a.b", std::nullopt},
        {"12 A", std::nullopt},
        {"C: 12", unsafe},  // a drive on Windows
        {"p-a ", unsafe},   // Windows drops the blank: another patient's folder
        {"p-a.", unsafe},
        {"..", unsafe},
        {"a..b", unsafe},
        {"/", unsafe},
        {"a/b", unsafe},
        {"\\", unsafe},
        {"a\\b", unsafe},
        {".", unsafe},
        {"a\nb", unsafe},
        {std::string("a\0b", 3), unsafe},
        {"a\x7f", unsafe},
    };
    for (const auto& c : cases) {
        auto read_answer = call("note_read", {{"patientId", c.id}});
        auto write_answer = call("note_write", {{"patientId", c.id}, {"text", "not"}});
        if (c.error) {
            EXPECT_EQ(read_answer.message(), *c.error) << c.id;
            EXPECT_EQ(write_answer.message(), *c.error) << c.id;
        } else {
            EXPECT_TRUE(read_answer.ok) << c.id << ": " << read_answer.json;
            EXPECT_TRUE(write_answer.ok) << c.id << ": " << write_answer.json;
        }
    }
    // Nothing was written for a refused id: only the accepted ones have folders.
    EXPECT_EQ(names_in(user_dir("u1") / "patients").size(), 4u);
}

TEST_F(NotesTest, BlankTextDeletesTheNoteAndStoredFormsReadAsText) {
    write("ilk");
    write(" \n\t\u3000\n");
    EXPECT_FALSE(fs::exists(note_file()));
    EXPECT_EQ(read(), nullptr);
    write("   ");  // nothing to delete: still null
    EXPECT_FALSE(fs::exists(note_file()));

    // A blank write leaves an older notes folder alone.
    write_bytes(patient() / "notes/a.md", "eski");
    write("");
    EXPECT_TRUE(fs::exists(patient() / "notes/a.md"));
    fs::remove_all(patient() / "notes");

    write_bytes(note_file(), "");
    EXPECT_EQ(read(), "") << "zero bytes are the empty note, not none";
    write_bytes(note_file(), "düz metin not\n");
    EXPECT_EQ(read(), "düz metin not\n");
    write("yeni");
    EXPECT_EQ(read_file(note_file())[0], '\x01') << "sealed from the next write on";
}

TEST_F(NotesTest, StoredBytesThatAreNoNote) {
    struct Case {
        std::string what;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"plain, bad byte", "ab\xff", "Not UTF-8 değil: invalid utf-8 sequence of 1 bytes from index 2"},
        {"plain, cut short", "ab\xe2\x82", "Not UTF-8 değil: incomplete utf-8 byte sequence from index 2"},
        {"plain, bad second byte", "a\xe0\x80z", "Not UTF-8 değil: invalid utf-8 sequence of 1 bytes from index 1"},
        {"sealed, not UTF-8", node_seal(key_, "x\xc3("),
         "Not UTF-8 değil: invalid utf-8 sequence of 1 bytes from index 1"},
        {"sealed, damaged", "\x01" + std::string(20, 'z'),
         "Not çözülemedi (" + note_file().string() + "): Invalid data: engine blob çok kısa"},
    };
    for (const auto& c : cases) {
        write_bytes(note_file(), c.bytes);
        EXPECT_EQ(error_of("note_read", {{"patientId", "p1"}}), c.error) << c.what;
    }
    fs::remove(note_file());
    fs::create_directories(note_file() / "icinde");
    EXPECT_EQ(error_of("note_read", {{"patientId", "p1"}}),
              "dosya açılamadı: dosyanın yerinde bir klasör var (hata 21)");
    EXPECT_EQ(error_of("note_write", {{"patientId", "p1"}, {"text", " "}}),
              "Boş not silinemedi: klasör boş değil (hata 39)");
}

TEST_F(NotesTest, WithoutTheUsersKeyNothingIsReadOrWritten) {
    sign_in("anahtarsiz");
    const std::string missing =
        "Bu kullanıcı için anahtar bulunamadı ve otomatik üretilmedi — yedekten geri yükleme veya açık provision "
        "gerekli.";
    EXPECT_EQ(error_of("note_write", {{"patientId", "p1"}, {"text", "not"}}),
              "Not şifre anahtarı alınamadı (kayıt yapılmadı): " + missing);
    EXPECT_FALSE(fs::exists(user_dir("anahtarsiz") / "patients/p1/notes.md"));
    write_bytes(user_dir("anahtarsiz") / "patients/p1/notes.md", node_seal(key_, "not"));
    EXPECT_EQ(error_of("note_read", {{"patientId", "p1"}}), "Not şifre anahtarı alınamadı: " + missing);
    // A plain note needs no key.
    write_bytes(user_dir("anahtarsiz") / "patients/p1/notes.md", "düz");
    EXPECT_EQ(value_of("note_read", {{"patientId", "p1"}}), "düz");
}

TEST_F(NotesTest, OlderNotesMergeInNameOrderAndTheirFolderGoes) {
    write_bytes(patient() / "notes/b.md", "metin b");
    // A sealed older note opens with the user's key like notes.md.
    write_bytes(patient() / "notes/a.md", node_seal(key_, "metin a\n\n\n"));
    const std::string merged = "## a\n\nmetin a\n\n## b\n\nmetin b";
    EXPECT_EQ(read(), merged);
    EXPECT_FALSE(fs::exists(patient() / "notes"));
    EXPECT_EQ(node_open(key_, read_file(note_file())), merged);

    // Blank older notes only: no note, and the folder goes.
    write_bytes(patient("p2") / "notes/bos.md", " \n\n");
    EXPECT_EQ(read("p2"), nullptr);
    EXPECT_FALSE(fs::exists(patient("p2") / "notes"));
    EXPECT_FALSE(fs::exists(note_file("p2")));

    // No file with the extension "md" (capitals do not count): no note, and nothing is deleted.
    write_bytes(patient("p3") / "notes/liste.txt", "x");
    write_bytes(patient("p3") / "notes/BUYUK.MD", "y");
    EXPECT_EQ(read("p3"), nullptr);
    EXPECT_EQ(names_in(patient("p3") / "notes"), (std::vector<std::string>{"BUYUK.MD", "liste.txt"}));
}

TEST_F(NotesTest, AnOlderNoteThatCannotBeReadIsKept) {
    const Bytes stranger = provision("u2");
    write_bytes(patient() / "notes/a.md", "okunur not");
    write_bytes(patient() / "notes/yabanci.md", node_seal(stranger, "başka anahtarla"));
    write_bytes(patient() / "notes/bozuk.md", "\xff\xfe");
    write_bytes(patient() / "notes/bos.md", "\n");
    write_bytes(patient() / "notes/ek.pdf", "%PDF");

    EXPECT_EQ(read(), "## a\n\nokunur not");
    // What went into the note and what was blank are gone; the rest stays, and so does the folder.
    EXPECT_EQ(names_in(patient() / "notes"), (std::vector<std::string>{"bozuk.md", "ek.pdf", "yabanci.md"}));
    // notes.md exists now, so what is left is not merged again.
    EXPECT_EQ(read(), "## a\n\nokunur not");
    EXPECT_EQ(names_in(patient() / "notes").size(), 3u);

    // A link in place of the folder is not merged through, so nothing it points at is deleted.
    write_bytes(dir_.path() / "baska/a.md", "baskasinin notu");
    fs::create_directories(patient("p2"));
    fs::create_directory_symlink(dir_.path() / "baska", patient("p2") / "notes");
    EXPECT_EQ(read("p2"), nullptr);
    EXPECT_EQ(read_file(dir_.path() / "baska/a.md"), "baskasinin notu");
}

TEST_F(NotesTest, AFailedWriteKeepsTheStoredNote) {
    write("eski not");
    const std::string before = read_file(note_file());
    {
        FileSizeLimit limit(64);
        auto answer = call("note_write", {{"patientId", "p1"}, {"text", std::string(4096, 'y')}});
        EXPECT_EQ(answer.message(), "Not dosyası yazılamadı: dosya çok büyük (hata 27)");
    }
    EXPECT_EQ(read_file(note_file()), before);
    EXPECT_EQ(read(), "eski not");
    EXPECT_EQ(names_in(patient()), std::vector<std::string>{"notes.md"});

    // A merge that cannot write its note keeps every older note, for the next read to try again.
    write_bytes(patient("p2") / "notes/a.md", std::string(4096, 'a'));
    write_bytes(patient("p2") / "notes/b.md", "b");
    {
        FileSizeLimit limit(64);
        EXPECT_EQ(error_of("note_read", {{"patientId", "p2"}}), "Not dosyası yazılamadı: dosya çok büyük (hata 27)");
    }
    EXPECT_EQ(names_in(patient("p2") / "notes"), (std::vector<std::string>{"a.md", "b.md"}));
    EXPECT_EQ(read("p2"), "## a\n\n" + std::string(4096, 'a') + "\n\n## b\n\nb");
}

// Two windows read one note; each saves what it typed, naming the note it read. The later save is refused with the
// note stored now, and goes through once it names that note.
TEST_F(NotesTest, AWriteOverANoteChangedSinceItWasReadIsRefused) {
    const auto write_after = [this](const std::string& text, const std::string& read_text) {
        return call("note_write", {{"patientId", "p1"}, {"text", text}, {"readText", read_text}});
    };
    const auto refusal = [](const std::string& stored) {
        return json{{"kind", "changed"},
                    {"message", "Not bu arada başka bir pencerede değiştirildi; bu metin onun üzerine kaydedilmedi."},
                    {"stored", stored}};
    };

    // Both windows read no note; A saves first.
    EXPECT_TRUE(write_after("A: ateş yok", "").ok);
    const std::string sealed_by_a = read_file(note_file());
    struct Case {
        std::string what;
        std::string text;
        std::string read_text;
    };
    const std::vector<Case> stale = {
        {"B's text over A's", "B: CRP yüksek", ""},
        {"B empties the note", "  \n", ""},
        {"B read an older text of A's", "B: CRP yüksek", "A: ateş"},
    };
    for (const Case& c : stale) {
        const Answer refused = write_after(c.text, c.read_text);
        EXPECT_FALSE(refused.ok) << c.what;
        EXPECT_EQ(json::parse(refused.json), refusal("A: ateş yok")) << c.what;
        EXPECT_EQ(read_file(note_file()), sealed_by_a) << c.what << ": the stored note is not touched";
    }

    // B takes A's text in and names it: stored. A text already stored goes through whatever was read.
    EXPECT_TRUE(write_after("A: ateş yok\nB: CRP yüksek", "A: ateş yok").ok);
    EXPECT_EQ(read(), "A: ateş yok\nB: CRP yüksek");
    EXPECT_TRUE(write_after("A: ateş yok\nB: CRP yüksek", "eski").ok);
    // A save that names no read text replaces the note as before.
    write("yalnız bu");
    EXPECT_EQ(read(), "yalnız bu");

    // A stored note that cannot be read is never replaced by a save that says what it read.
    write_bytes(note_file(), "\x01" + std::string(20, 'z'));
    const std::string damaged = read_file(note_file());
    const Answer unreadable = write_after("yeni", "");
    EXPECT_FALSE(unreadable.ok);
    EXPECT_EQ(unreadable.message(), "Kayıtlı not okunamadığı için üzerine yazılmadı (Not çözülemedi (" +
                                        note_file().string() + "): Invalid data: engine blob çok kısa)");
    EXPECT_EQ(read_file(note_file()), damaged);
}

// A window names the user it read the note as. While the program serves that user the note is theirs; once it
// serves another, the same calls are refused and neither user's note is read or touched.
TEST_F(NotesTest, ANoteIsReadAndWrittenOnlyForTheUserItWasReadAs) {
    provision("u2");
    const auto as_u1 = [](json args) {
        args["userId"] = "u1";
        return args;
    };
    EXPECT_EQ(value_of("get_current_user"), "u1");
    EXPECT_EQ(value_of("note_write", as_u1({{"patientId", "p1"}, {"text", "u1 notu"}, {"readText", ""}})), nullptr);
    EXPECT_EQ(value_of("note_read", as_u1({{"patientId", "p1"}})), "u1 notu");
    const std::string sealed_for_u1 = read_file(note_file());

    sign_in("u2");
    EXPECT_EQ(value_of("get_current_user"), "u2");
    const fs::path u2_note = user_dir("u2") / "patients" / "p1" / "notes.md";
    const std::vector<std::pair<json, std::string>> refused = {
        {as_u1({{"patientId", "p1"}}), "Bu pencere başka bir kullanıcının oturumunda açılmıştı; not okunmadı."},
        {as_u1({{"patientId", "p1"}, {"text", "u1 notu\nek"}}),
         "Bu not başka bir kullanıcının oturumunda açılmıştı; şimdi açık olan hesaba kaydedilmedi."},
        {as_u1({{"patientId", "p1"}, {"text", "u1 notu\nek"}, {"readText", "u1 notu"}}),
         "Bu not başka bir kullanıcının oturumunda açılmıştı; şimdi açık olan hesaba kaydedilmedi."},
        {as_u1({{"patientId", "p1"}, {"text", " "}, {"readText", ""}}),
         "Bu not başka bir kullanıcının oturumunda açılmıştı; şimdi açık olan hesaba kaydedilmedi."},
    };
    for (const auto& [args, message] : refused) {
        const std::string cmd = args.contains("text") ? "note_write" : "note_read";
        const Answer answer = call(cmd, args);
        EXPECT_FALSE(answer.ok) << args.dump();
        EXPECT_EQ(json::parse(answer.json), (json{{"kind", "otherUser"}, {"message", message}})) << args.dump();
    }
    EXPECT_FALSE(fs::exists(u2_note)) << "nothing written into the user served now";
    EXPECT_EQ(read_file(note_file()), sealed_for_u1) << "nor into the user the note was read as";
    EXPECT_EQ(error_of("note_write", {{"patientId", "p1"}, {"text", "x"}, {"userId", "../u2"}}),
              "Geçersiz kimlik: ../u2");

    // The user served names themself: their own note; a call naming nobody is for the user served (older callers).
    EXPECT_EQ(value_of("note_write", {{"patientId", "p1"}, {"text", "u2 notu"}, {"userId", "u2"}}), nullptr);
    EXPECT_EQ(value_of("note_read", {{"patientId", "p1"}}), "u2 notu");
    sign_in("u1");
    EXPECT_EQ(value_of("note_read", as_u1({{"patientId", "p1"}})), "u1 notu");

    // Nobody signed in: no note is read or written, whoever the call names, and no note of the whole device appears.
    ASSERT_TRUE(services::user_data::set_current_user(std::nullopt, nullptr).has_value());
    for (const json& args : {json{{"patientId", "p1"}}, as_u1({{"patientId", "p1"}})}) {
        EXPECT_EQ(json::parse(call("note_read", args).json),
                  (json{{"kind", "otherUser"}, {"message", "Oturum kapandı; not okunmadı."}}));
        json write = args;
        write["text"] = "cihaz notu";
        EXPECT_EQ(json::parse(call("note_write", write).json),
                  (json{{"kind", "otherUser"}, {"message", "Oturum kapandı; not kaydedilmedi."}}));
    }
    EXPECT_FALSE(fs::exists(root() / "patients"));
    EXPECT_EQ(read_file(note_file()), sealed_for_u1);
}

TEST_F(NotesTest, ANoteOverTwoMegabytesIsRefusedAndNothingChanges) {
    write("kısa not");
    const std::string before = read_file(note_file());
    const std::size_t limit = std::size_t{2} << 20;
    struct Case {
        std::size_t bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {limit + 1, "Not çok uzun (2,1 MB); bir not en fazla 2 MB olabilir. Not kaydedilmedi."},
        {std::size_t{30} << 20, "Not çok uzun (30,0 MB); bir not en fazla 2 MB olabilir. Not kaydedilmedi."},
        {(std::size_t{5} << 20) / 2 + 60'000,
         "Not çok uzun (2,6 MB); bir not en fazla 2 MB olabilir. Not kaydedilmedi."},
    };
    for (const Case& c : cases) {
        for (const json& read_text : {json(nullptr), json("kısa not")}) {
            json args = {{"patientId", "p1"}, {"text", std::string(c.bytes, 'x')}};
            if (!read_text.is_null()) args["readText"] = read_text;
            EXPECT_EQ(error_of("note_write", args), c.error) << c.bytes;
            EXPECT_EQ(read_file(note_file()), before) << c.bytes;
        }
    }
    // Up to the limit, bytes of UTF-8 counted (a Turkish letter is two).
    const std::string longest = std::string(limit - 2, 'x') + "ş";
    write(longest);
    EXPECT_EQ(read(), longest);
    EXPECT_FALSE(call("note_write", {{"patientId", "p1"}, {"text", longest + "x"}}).ok);
}

TEST_F(NotesTest, APatientFolderThatCannotBeMade) {
    write_bytes(user_dir("u1") / "patients", "bir dosya");
    EXPECT_EQ(error_of("note_write", {{"patientId", "p1"}, {"text", "not"}}),
              "Hastanın not klasörü oluşturulamadı: yoldaki bir ad klasör değil (hata 20)");
}

}  // namespace
}  // namespace helvo::testing
