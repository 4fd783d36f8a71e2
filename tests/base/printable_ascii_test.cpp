#include "base/printable_ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace yarnwick {
namespace {

// One byte of each kind at every place of texts shorter and longer than a
// word: the scan must stop at it exactly, and pass over the printable
// bytes at either end of the range.
TEST(PrintableAscii, TheFirstUnprintableByteIsFoundWhereverItStands) {
  const struct {
    char byte;
    bool printable;
  } kinds[] = {{'\0', false},   {'\x1F', false}, {'\x7F', false}, {'\x80', false},
               {'\xFF', false}, {' ', true},     {'~', true}};
  for (std::size_t size = 0; size <= 24; ++size) {
    const std::string plain(size, 'a');
    EXPECT_EQ(firstUnprintableAscii(plain), size);
    for (std::size_t at = 0; at < size; ++at) {
      for (const auto& kind : kinds) {
        std::string text = plain;
        text[at] = kind.byte;
        SCOPED_TRACE(testing::Message()
                     << "size " << size << ", byte " << int(kind.byte) << " at " << at);
        EXPECT_EQ(firstUnprintableAscii(text), kind.printable ? size : at);
        // A second one further on does not move the first.
        if (at + 1 < size) text[size - 1] = '\x01';
        EXPECT_EQ(firstUnprintableAscii(text),
                  kind.printable ? (at + 1 < size ? size - 1 : size) : at);
      }
    }
  }
}

}  // namespace
}  // namespace yarnwick
