// The order of a window's input: clicks wait for the keys typed before them, and nothing overtakes a held click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_order.h"

namespace helvo::platform {
namespace {

// A case is what happens, in order: "k…" a key press from the display, "c…" a click, "m…" a pointer move, "pN"
// the page reports N keys received, "give up" the time limit, "new page"; and what reaches the view, in order, by
// the end.
struct Case {
    const char* name;
    std::vector<std::string> happens;
    std::vector<std::string> reaches_view;
    bool still_held = false;
};

const Case cases[] = {
    {"a click with no key on its way goes at once",
     {"k1", "k2", "p2", "c1", "m1", "k3"},
     {"k1", "k2", "c1", "m1", "k3"}},
    {"a click waits for the keys typed before it, and what follows it waits behind it",
     {"k1", "k2", "k3", "p1", "c1", "m1", "k4", "p2"},
     {"k1", "k2", "k3"},
     true},
    {"the page's last key lets the click and what follows it go on",
     {"k1", "k2", "k3", "p1", "c1", "m1", "k4", "p3"},
     {"k1", "k2", "k3", "c1", "m1", "k4"}},
    {"a second click waits for the keys typed after the first",
     {"k1", "c1", "k2", "c2", "k3", "p1"},
     {"k1", "c1", "k2"},
     true},
    {"each click goes once the keys before it are in",
     {"k1", "c1", "k2", "c2", "k3", "p1", "p2"},
     {"k1", "c1", "k2", "c2", "k3"}},
    {"a page that does not confirm in time gets the click; those keys hold back no later click",
     {"k1", "k2", "c1", "k3", "give up", "c2", "p1"},
     {"k1", "k2", "c1", "k3"},
     true},
    {"after giving up, a later click still waits for the keys typed after it",
     {"k1", "k2", "c1", "give up", "k3", "c2", "p2", "p3"},
     {"k1", "k2", "c1", "k3", "c2"}},
    {"a new page gets what was held; its keys are counted from nothing",
     {"k1", "c1", "k2", "new page", "c2", "p1"},
     {"k1", "c1", "k2", "c2"}},
    {"a count the page reported before is no news", {"k1", "k2", "p2", "k3", "p1", "c1"}, {"k1", "k2", "k3"}, true},
};

TEST(InputOrder, KeepsClicksBehindTheKeysTypedBeforeThem) {
    for (const Case& c : cases) {
        std::vector<std::string> reached;
        // (the view counts the key presses it hands on)
        InputOrder<std::string> order([&](std::string& event) {
            reached.push_back(event);
            if (event.starts_with('k')) order.key_handed();
        });
        for (std::string what : c.happens) {
            if (what == "give up") {
                order.give_up();
            } else if (what == "new page") {
                order.restart();
            } else if (what.starts_with('p')) {
                order.page_has(std::stoull(what.substr(1)));
            } else {
                const bool click = what.starts_with('c');
                if (order.must_wait(click)) {
                    order.hold(what, click);
                } else {
                    reached.push_back(what);
                    if (what.starts_with('k')) order.key_handed();
                }
            }
        }
        EXPECT_EQ(reached, c.reaches_view) << c.name;
        EXPECT_EQ(order.holding(), c.still_held) << c.name;
    }
}

}  // namespace
}  // namespace helvo::platform
