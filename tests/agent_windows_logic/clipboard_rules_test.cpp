// The clipboard work over a scripted clipboard: full-or-nothing backups, guarded restores, the shape read's owner
// checks, the target's text, and every row of the copy probe's outcome table.

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "core/clipboard_lock.h"
#include "core/wiped_text.h"
#include "backend/windows/logic/clipboard_rules.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::win;

constexpr std::uint32_t target = 100;
constexpr std::uint32_t other = 200;
constexpr std::uint32_t cf_text_id = 1;
constexpr std::uint32_t cf_html = 0xC0FE;  // a registered format

std::vector<unsigned char> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A clipboard as the port sees it, with a clock that moves only when the code under test pauses.
class ScriptedClipboard final : public ClipboardPort {
public:
    struct Entry {
        std::uint32_t id;
        std::optional<std::vector<unsigned char>> bytes;  // none: unreadable
    };
    std::vector<Entry> content;
    std::optional<std::uint32_t> owner;
    std::uint32_t seq = 7;
    int opens_failing = 0;  // the next tries that fail
    bool window_fails = false;
    std::map<std::uint32_t, std::string> names;

    // Calls seen.
    int open_tries = 0;
    int writes = 0;
    bool open_now = false;
    std::chrono::milliseconds paused{0};
    // Runs at each pause (another application acting meanwhile).
    std::function<void()> during_pause;

    void set_text(std::u16string_view text, std::uint32_t who) {
        std::vector<unsigned char> b(reinterpret_cast<const unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(text.data() + text.size()));
        b.push_back(0);
        b.push_back(0);
        content = {{cf_unicodetext, b}};
        owner = who;
        ++seq;
    }

    bool make_window() override { return !window_fails; }
    bool open() override {
        ++open_tries;
        if (opens_failing > 0) {
            --opens_failing;
            return false;
        }
        open_now = true;
        return true;
    }
    void close() override { open_now = false; }
    std::uint32_t sequence() override { return seq; }
    std::optional<std::uint32_t> owner_pid() override { return owner; }
    std::vector<std::uint32_t> format_ids() override {
        EXPECT_TRUE(open_now);
        std::vector<std::uint32_t> ids;
        for (const Entry& e : content) ids.push_back(e.id);
        return ids;
    }
    std::string registered_name(std::uint32_t id) override { return names.contains(id) ? names[id] : ""; }
    std::optional<std::vector<unsigned char>> format_bytes(std::uint32_t id) override {
        EXPECT_TRUE(open_now);
        for (const Entry& e : content)
            if (e.id == id) return e.bytes;
        return std::nullopt;
    }
    std::optional<std::u16string> unicode_text(std::size_t max_units) override {
        EXPECT_TRUE(open_now);
        for (const Entry& e : content) {
            if (e.id != cf_unicodetext || !e.bytes) continue;
            std::u16string text(reinterpret_cast<const char16_t*>(e.bytes->data()), e.bytes->size() / 2);
            text = text.substr(0, std::min(text.find(u'\0'), max_units));
            return text;
        }
        return std::nullopt;
    }
    void replace_content(const std::vector<SavedFormat>& formats) override {
        EXPECT_TRUE(open_now);
        ++writes;
        content.clear();
        for (const SavedFormat& f : formats) content.push_back({f.id, f.bytes});
        owner = 1;  // the writer's window
        ++seq;
    }
    void pause(std::chrono::milliseconds time) override {
        paused += time;
        clock += time;
        if (during_pause) during_pause();
    }
    std::chrono::steady_clock::time_point now() override { return clock; }

private:
    std::chrono::steady_clock::time_point clock{};
};

TEST(ClipboardFormats, NamesAndUnsafeFormats) {
    EXPECT_EQ(clipboard_format_name(1, ""), "CF_TEXT");
    EXPECT_EQ(clipboard_format_name(13, "ignored"), "CF_UNICODETEXT");
    EXPECT_EQ(clipboard_format_name(17, ""), "CF_DIBV5");
    EXPECT_EQ(clipboard_format_name(0xC123, "HTML Format"), "HTML Format");
    EXPECT_EQ(clipboard_format_name(0xC123, ""), "0xC123");
    EXPECT_EQ(clipboard_format_name(0x201, ""), "0x0201");

    for (std::uint32_t id : {3u, 14u, 0x80u, 0x82u, 0x83u, 0x8Eu, 0x300u, 0x3FFu})
        EXPECT_TRUE(is_unsafe_format(id, true)) << id;
    for (std::uint32_t id : {1u, 8u, 13u, 17u, 0x81u, 0x2FFu, 0x400u, 0xC123u})
        EXPECT_FALSE(is_unsafe_format(id, false)) << id;
    EXPECT_TRUE(is_unsafe_format(cf_bitmap, false));
    EXPECT_FALSE(is_unsafe_format(cf_bitmap, true));
    EXPECT_TRUE(is_unsafe_format(cf_palette, false));
}

TEST(ClipboardHistory, UserValuesAndPolicies) {
    using V = ClipboardHistoryValues;
    struct Case {
        V values;
        bool want;
    };
    const Case cases[] = {
        {V{}, false},
        {V{1, std::nullopt, std::nullopt, std::nullopt}, true},
        {V{1, 0, std::nullopt, std::nullopt}, false},  // the policy switches history off
        {V{1, 1, std::nullopt, std::nullopt}, true},
        {V{std::nullopt, std::nullopt, 1, std::nullopt}, true},  // cloud clipboard alone
        {V{std::nullopt, std::nullopt, 1, 0}, false},
        {V{0, 1, 0, 1}, false},  // a policy never switches a feature on
        {V{2, std::nullopt, std::nullopt, std::nullopt}, false},
        {V{1, 0, 1, std::nullopt}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(clipboard_history_decision(c.values), c.want);
}

TEST(ClipboardBackup, SavesEverythingOrNothing) {
    ScriptedClipboard clip;
    std::optional<ClipboardBackup> slot;

    // A bitmap beside a DIB: the DIB carries the picture, the bitmap handle is left out.
    clip.content = {{cf_text_id, bytes_of("a")}, {cf_bitmap, std::nullopt}, {cf_dib, bytes_of("dib")}};
    auto seq = backup_clipboard(clip, slot);
    ASSERT_TRUE(seq);
    EXPECT_EQ(*seq, clip.seq);
    ASSERT_TRUE(slot);
    ASSERT_EQ(slot->formats().size(), 2u);
    EXPECT_EQ(slot->formats()[1].id, cf_dib);
    EXPECT_FALSE(clip.open_now);

    const AgentError busy = AgentError::make(ErrorCode::ClipboardBusy, clipboard_busy_message);
    struct Case {
        const char* what;
        std::vector<ScriptedClipboard::Entry> content;
    };
    const Case refused[] = {
        {"bitmap alone", {{cf_bitmap, bytes_of("bmp")}}},
        {"enhanced metafile among text", {{cf_text_id, bytes_of("a")}, {cf_enhmetafile, bytes_of("emf")}}},
        {"private GDI format", {{0x3A0, bytes_of("x")}}},
        // Data that cannot be read would be missing after a restore.
        {"unreadable data", {{cf_text_id, bytes_of("a")}, {cf_html, std::nullopt}}},
    };
    for (const Case& c : refused) {
        clip.content = c.content;
        EXPECT_EQ(backup_clipboard(clip, slot), std::unexpected(busy)) << c.what;
        // The backup held before stays.
        ASSERT_TRUE(slot) << c.what;
        EXPECT_EQ(slot->formats()[1].bytes, bytes_of("dib")) << c.what;
    }

    // A clipboard that stays busy: 25 tries 20 ms apart.
    clip.content = {{cf_text_id, bytes_of("a")}};
    clip.opens_failing = 25;
    clip.open_tries = 0;
    EXPECT_EQ(backup_clipboard(clip, slot), std::unexpected(busy));
    EXPECT_EQ(clip.open_tries, 25);
    EXPECT_EQ(clip.paused, std::chrono::milliseconds(500));
}

TEST(ClipboardRestore, WritesOnlyOntoTheTargetsUntouchedClipboard) {
    struct Case {
        const char* what;
        std::function<void(ScriptedClipboard&)> meanwhile;
        int failing_opens;
        bool want;
    };
    const Case cases[] = {
        {"untouched", [](ScriptedClipboard&) {}, 0, true},
        {"the user copied", [](ScriptedClipboard& c) { c.set_text(u"mine", other); }, 0, false},
        {"same sequence, other owner", [](ScriptedClipboard& c) { c.owner = other; }, 0, false},
        {"busy for 99 tries", [](ScriptedClipboard&) {}, 99, true},
        {"busy for 100 tries", [](ScriptedClipboard&) {}, 100, false},
    };
    for (const Case& c : cases) {
        ScriptedClipboard clip;
        clip.content = {{cf_html, bytes_of("<b>user</b>")}};
        clip.open();
        auto backup = save_clipboard_formats(clip);
        clip.close();
        ASSERT_TRUE(backup);
        clip.set_text(u"copied", target);
        const std::uint32_t expected = clip.seq;
        c.meanwhile(clip);
        const auto before = clip.content.front().bytes;
        clip.opens_failing = c.failing_opens;
        EXPECT_EQ(restore_clipboard_content(clip, std::move(*backup), expected, target), c.want) << c.what;
        if (c.want) {
            EXPECT_EQ(clip.content.front().bytes, bytes_of("<b>user</b>")) << c.what;
        } else {
            EXPECT_EQ(clip.writes, 0) << c.what;
            EXPECT_EQ(clip.content.front().bytes, before) << c.what;
        }
        EXPECT_FALSE(clip.open_now) << c.what;
    }
    ScriptedClipboard no_window;
    no_window.window_fails = true;
    EXPECT_FALSE(restore_clipboard_content(no_window, ClipboardBackup{}, no_window.seq, target));
    EXPECT_EQ(no_window.open_tries, 0);
}

TEST(ClipboardShape, OwnerDecidesWhatIsRead) {
    ScriptedClipboard clip;
    // No owner: nothing opened.
    clip.owner.reset();
    auto none = read_clipboard_shape(clip, clipboard_lock(), target);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, (ClipboardReading{std::nullopt, clip.seq, {}, std::nullopt, {}}));
    EXPECT_EQ(clip.open_tries, 0);

    // Another application's clipboard is never opened.
    clip.set_text(u"secret", other);
    auto foreign = read_clipboard_shape(clip, clipboard_lock(), target);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(*foreign, (ClipboardReading{other, clip.seq, {}, std::nullopt, {}}));
    EXPECT_EQ(clip.open_tries, 0);

    // The target's: format names, the text's shape and its first-line cells.
    clip.set_text(u"Ad\tSoyad\r\nx\ty\r\n", target);
    clip.content.push_back({cf_html, bytes_of("h")});
    clip.content.push_back({0xC123, bytes_of("h")});
    clip.names[cf_html] = "HTML Format";
    auto own = read_clipboard_shape(clip, clipboard_lock(), target);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->owner_pid, target);
    EXPECT_EQ(own->formats, (std::vector<std::string>{"CF_UNICODETEXT", "HTML Format", "0xC123"}));
    EXPECT_EQ(own->text, (TableShape{15, 2, 2}));
    EXPECT_EQ(own->header, (std::vector<std::string>{"Ad", "Soyad"}));
    EXPECT_FALSE(clip.open_now);

    // Taken over by another application while opening: reported as without owner, nothing read.
    clip.opens_failing = 1;
    clip.during_pause = [&] { clip.owner = other; };
    auto changed = read_clipboard_shape(clip, clipboard_lock(), target);
    clip.during_pause = nullptr;
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, (ClipboardReading{std::nullopt, changed->sequence, {}, std::nullopt, {}}));

    // Busy for 10 tries; and a held lock answers at once.
    clip.owner = target;
    clip.opens_failing = 10;
    EXPECT_EQ(read_clipboard_shape(clip, clipboard_lock(), target).error(),
              AgentError::make(ErrorCode::Backend, shape_open_failed_message));
    std::lock_guard held(clipboard_lock());
    std::expected<ClipboardReading, AgentError> blocked;
    std::thread([&] { blocked = read_clipboard_shape(clip, clipboard_lock(), target); }).join();
    EXPECT_EQ(blocked.error(), AgentError::make(ErrorCode::Backend, probe_busy_message));
}

TEST(ClipboardText, OnlyTheTargetsTextWithTheSequence) {
    ScriptedClipboard clip;
    clip.set_text(
        u"de\xD800"
        u"f",
        target);
    auto own = read_clipboard_text(clip, target);
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, (ClipboardText{"de\xEF\xBF\xBD"
                                   "f",
                                   clip.seq, true}));

    clip.owner = other;
    auto foreign = read_clipboard_text(clip, target);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(*foreign, (ClipboardText{std::nullopt, clip.seq, false}));
    EXPECT_FALSE(clip.open_now);
}

// The copy probe, row by row.
struct ProbeRow {
    const char* what;
    std::function<void(ScriptedClipboard&)> setup;
    // What the window does on the copy message; gives whether it answered.
    std::function<bool(ScriptedClipboard&)> window;
    MessageProbeResult want;
    bool user_content_back;  // the clipboard holds what it held before the probe
};

bool same_content(const std::vector<ScriptedClipboard::Entry>& a, const std::vector<ScriptedClipboard::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].bytes != b[i].bytes) return false;
    return true;
}

MessageProbeResult fail(std::string reason, bool responded = false) {
    MessageProbeResult r = message_probe_failure(ProbeMessage::wm_copy, std::move(reason));
    r.responded = responded;
    return r;
}

TEST(CopyProbe, OutcomeTable) {
    auto copies = [](std::u16string text) {
        return [text](ScriptedClipboard& c) {
            c.set_text(text, target);
            return true;
        };
    };
    auto silent = [](ScriptedClipboard&) { return true; };
    const ProbeRow rows[] = {
        {"clipboard not opened", [](ScriptedClipboard& c) { c.opens_failing = 10; }, silent, fail("clipboard-busy"),
         true},
        {"probe window not made", [](ScriptedClipboard& c) { c.window_fails = true; }, silent, fail("clipboard-unsafe"),
         true},
        {"unsafe content",
         [](ScriptedClipboard& c) {
             c.content.push_back({cf_enhmetafile, bytes_of("e")});
         },
         silent, fail("clipboard-unsafe"), true},
        {"answered, nothing copied", [](ScriptedClipboard&) {}, silent, fail("no-change"), true},
        {"no answer, nothing copied", [](ScriptedClipboard&) {}, [](ScriptedClipboard&) { return false; },
         fail("timeout"), true},
        {"answered with text", [](ScriptedClipboard&) {}, copies(u"a\tb\tc\r\nd\te\r\n\r\n"),
         message_probe_text(ProbeMessage::wm_copy, "a\tb\tc\r\nd\te\r\n\r\n"), true},
        {"answered without text", [](ScriptedClipboard&) {},
         [](ScriptedClipboard& c) {
             c.content = {{cf_html, bytes_of("x")}};
             c.owner = target;
             ++c.seq;
             return true;
         },
         fail("no-text", true), true},
        {"another application took the clipboard", [](ScriptedClipboard&) {},
         [](ScriptedClipboard& c) {
             c.set_text(u"theirs", other);
             return true;
         },
         fail("clipboard-changed", true), false},
        {"changed, not reopened", [](ScriptedClipboard&) {},
         [](ScriptedClipboard& c) {
             c.set_text(u"copy", target);
             c.opens_failing = 100;
             return true;
         },
         fail("clipboard-busy", true), false},
        {"no answer, copied during the wait", [](ScriptedClipboard&) {},
         [](ScriptedClipboard& c) {
             c.during_pause = [&c] {
                 if (c.paused == std::chrono::milliseconds(200)) c.set_text(u"late", target);
             };
             return false;
         },
         fail("timeout"), true},
    };
    for (const ProbeRow& row : rows) {
        ScriptedClipboard clip;
        clip.content = {{cf_html, bytes_of("<b>user</b>")}};
        clip.owner = other;
        row.setup(clip);
        const auto before = clip.content;
        const auto result = run_copy_probe(clip, clipboard_lock(), target, [&] { return row.window(clip); });
        EXPECT_EQ(result, row.want) << row.what;
        EXPECT_EQ(same_content(clip.content, before), row.user_content_back) << row.what;
        EXPECT_FALSE(clip.open_now) << row.what;
    }
}

TEST(CopyProbe, WaitsAtMostThreeSecondsAndOneProbeAtATime) {
    ScriptedClipboard clip;
    clip.content = {{cf_html, bytes_of("u")}};
    const auto result = run_copy_probe(clip, clipboard_lock(), target, [] { return false; });
    EXPECT_EQ(result, fail("timeout"));
    EXPECT_EQ(clip.paused, std::chrono::milliseconds(3000));  // polled every 50 ms for 3 s

    // A probe of an abandoned worker still holds the lock: the second answers at once, the clipboard untouched.
    std::lock_guard held(clipboard_lock());
    MessageProbeResult second;
    std::thread([&] { second = run_copy_probe(clip, clipboard_lock(), target, [] { return true; }); }).join();
    EXPECT_EQ(second, fail("clipboard-busy"));
}

TEST(WipedText, EveryCopyKindIsEmptiedAndReleased) {
    std::string text = "hasta adı";
    std::u16string units = u"hasta";
    std::vector<unsigned char> bytes = bytes_of("veri");
    std::optional<std::string> maybe = std::string("x");
    drop_wiped_text(text);
    drop_wiped_text(units);
    drop_wiped_text(bytes);
    drop_wiped_text(maybe);
    EXPECT_TRUE(text.empty() && units.empty() && bytes.empty() && !maybe);
    EXPECT_EQ(bytes.capacity(), 0u);
}

}  // namespace
