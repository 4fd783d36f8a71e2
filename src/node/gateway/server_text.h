#pragma once
// Whatever another user or a server writes reaches the caller as text
// only: a control byte inside a line would act on the caller's screen or
// its line reader (a line feed starts a forged line, a backspace overprints
// the real sender, a form feed clears the screen). The gateway's last step
// toward the caller, after the CTCP marks and mIRC codes have been read; the
// code page conversion applies it again to what it made, as it may map a
// symbol onto a code page's control byte.
#include <string>
#include <string_view>

namespace yarnwick::node {

// What a text holds besides printable ASCII, found in one pass.
struct TextContents {
  bool controlBytes = false;  // bytes 0 to 31 or 127, mIRC codes and CTCP marks among them
  bool eightBit = false;      // bytes above 127
};
TextContents contentsOf(std::string_view text);

// The text with bytes 0 to 31 and 127 removed; a tab becomes a blank.
std::string withoutControlBytes(std::string_view text);
// The same added to the end of `out`.
void appendWithoutControlBytes(std::string& out, std::string_view text);
// The same in place.
void dropControlBytes(std::string& text);

}  // namespace yarnwick::node
