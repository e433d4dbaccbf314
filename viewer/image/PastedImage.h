#pragma once
// A pasted image is shown under a made-up document name ("Clipboard8", "ClipboardWithTransparency3")
// that the rest of the viewer recognises. Every path the viewer opens is made absolute, so a real
// file always has a "/" in its path; a name without one, without a ".", that begins with "Clipboard"
// is a pasted image and never a file (a file called "Clipboard12" in the current folder is opened as
// "/home/.../Clipboard12" and stays a file).
#include <string>
#include <string_view>

namespace brivel {

enum class PastedKind {
    None,             // a file
    Plain,            // "Clipboard%u": pasted opaque
    WithTransparency  // "ClipboardWithTransparency%u": pasted keeping the alpha channel
};

[[nodiscard]] PastedKind PastedImageKind(std::string_view path);
[[nodiscard]] inline bool IsPastedImagePath(std::string_view path) {
    return PastedImageKind(path) != PastedKind::None;
}

// The document name of the paste numbered `counter`.
[[nodiscard]] std::string PastedImageName(PastedKind kind, unsigned counter);

}  // namespace brivel
