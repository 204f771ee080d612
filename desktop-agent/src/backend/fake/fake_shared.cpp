// TEMPORARY, removed on rebase.
#include "backend/fake/fake_shared.h"
namespace helvo::agent {
std::string_view window_kind_text(WindowKind kind) { static const char* n[] = {"window","dialog","menu","tool","owned"}; return n[int(kind)]; }
std::optional<WindowKind> window_kind_from_text(std::string_view t) { for (int i=0;i<5;++i) if (window_kind_text(WindowKind(i))==t) return WindowKind(i); return std::nullopt; }
std::string_view mouse_button_text(MouseButton b) { static const char* n[] = {"left","right","middle"}; return n[int(b)]; }
std::string_view integrity_level_name(IntegrityLevel l) { static const char* n[] = {"low","medium","high","system","unknown"}; return n[int(l)]; }
}
