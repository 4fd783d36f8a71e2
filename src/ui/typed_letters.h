#pragma once
// Letters typed outside ASCII. The keyboard gives them as their code page
// 437 byte (0x80 and up), which the edit buffer cannot hold; the buffer
// takes their ASCII form instead, transliterated as the dial-up node
// transliterates received text: "é" e, "ß" ss, "Æ" AE, "£" GBP.
#include <string>

namespace yarnwick {

// The ASCII form of the typed byte, only bytes 32 to 125; empty when it has
// none (box drawing, Greek letters, the half block) or is no such byte.
std::string asciiFormOfTypedLetter(char byte);

}  // namespace yarnwick
