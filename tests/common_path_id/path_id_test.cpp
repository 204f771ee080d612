#include "common/path_id.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace helvo {
namespace {

TEST(PathId, RefusesWhatCouldLeaveOrBreakAFolder) {
  const std::vector<std::string> refused = {
      "", ".", "..", "a/b", "/abs", "a\\b", "..\\x", std::string("a\0b", 3), "a\tb", "a\x7F" "b",
      "a\xC2\x9F" "b",  // U+009F, a C1 control character
  };
  for (const auto& id : refused) {
    EXPECT_FALSE(is_path_safe_id(id)) << id;
    EXPECT_EQ(check_path_id(id).error(), "Geçersiz kimlik: " + id);
  }
  for (const std::string id : {"u1", "ayşe.yılmaz@hastane.gov.tr", "...", ".gizli", "a b", "İ\xC2\xA0x"}) {
    EXPECT_TRUE(check_path_id(id).has_value()) << id;
  }
}

}  // namespace
}  // namespace helvo
