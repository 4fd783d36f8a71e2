// The backlog toward one side of a call: written bytes leave the front,
// and toward a caller that does not keep up old lines give way to a note.
#include "node/call/outgoing_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace yarnwick::node {
namespace {

// Writes everything waiting, `chunk` bytes at a time.
std::string drain(OutgoingBytes& out, std::size_t chunk = 7) {
  std::string got;
  // The guard ends the loop if written() should fail to shrink the backlog, so a broken store
  // fails the test and does not hang it.
  for (int guard = 0; !out.empty() && guard < 1000000; ++guard) {
    const std::string_view next = out.next();
    const std::size_t n = std::min(chunk, next.size());
    got.append(next.substr(0, n));
    out.written(n);
  }
  return got;
}

// Where the first numbered line begins, after the note.
std::size_t firstNumbered(const std::string& got) {
  // The search starts behind the note's line end so that no wording of the note is taken for a
  // numbered line. Without a note it starts at 0.
  const std::size_t note = got.find("*** ");
  const std::size_t from = note == std::string::npos ? 0 : got.find("\r\n", note) + 2;
  return got.find("line ", from);
}

std::string numberedLines(int first, int count) {
  std::string lines;
  for (int i = first; i < first + count; ++i) lines += "line " + std::to_string(i) + "\r\n";
  return lines;
}

TEST(OutgoingBytes, PassesEverythingInOrderWithinItsLimit) {
  OutgoingBytes out;
  out.add("abc\r\n");
  out.written(2);
  out.add("def\r\n");
  // Two of the ten bytes are gone and eight remain, far below 64, so this call must change
  // nothing.
  out.capAt(64);
  EXPECT_EQ(drain(out), "c\r\ndef\r\n");
  EXPECT_EQ(out.size(), 0u);
}

TEST(OutgoingBytes, BeyondTheLimitOldWholeLinesGoAndOneNoteSaysHowMany) {
  OutgoingBytes out;
  // The lines come to 9890 bytes (10 of 8, 90 of 9 and 900 of 10), nearly ten times the limit.
  out.add(numberedLines(0, 1000));
  out.capAt(1000);
  EXPECT_LE(out.size(), 1000u);
  const std::string got = drain(out);
  // Dropped from the front: the note first, then the newest lines, whole.
  const std::size_t kept = firstNumbered(got);
  ASSERT_NE(kept, std::string::npos);
  const std::string note = got.substr(0, kept);
  const int firstKept = std::stoi(got.substr(kept + 5));
  EXPECT_EQ(note, lostLinesNotice(static_cast<std::size_t>(firstKept)));
  EXPECT_EQ(got.substr(kept), numberedLines(firstKept, 1000 - firstKept));
}

TEST(OutgoingBytes, TheLineUnderWayIsFinishedBeforeTheNote) {
  // A few bytes of the first line gone out, or so much that the written
  // part has been given back in the middle of a line.
  for (const std::size_t gone : {std::size_t{3}, std::size_t{5003}}) {
    SCOPED_TRACE(gone);
    OutgoingBytes out;
    const std::string first = numberedLines(0, 1000);
    out.add(first);
    out.written(gone);
    out.add(numberedLines(1000, 100));
    out.capAt(300);
    const std::string got = first.substr(0, gone) + drain(out, 5);
    const std::size_t underWayEnd = first.find("\r\n", gone) + 2;
    ASSERT_EQ(got.substr(0, underWayEnd), first.substr(0, underWayEnd)) << got;
    const std::string rest = got.substr(underWayEnd);
    const std::size_t kept = firstNumbered(rest);
    ASSERT_NE(kept, std::string::npos) << rest;
    const int firstKept = std::stoi(rest.substr(kept + 5));
    const int linesOut = std::stoi(first.substr(first.rfind("line ", underWayEnd - 3) + 5)) + 1;
    EXPECT_EQ(rest.substr(0, kept),
              lostLinesNotice(static_cast<std::size_t>(firstKept - linesOut)));
    EXPECT_EQ(rest.substr(kept), numberedLines(firstKept, 1100 - firstKept));
  }
}

TEST(OutgoingBytes, LossesBeforeTheNoteGoesOutAddUpInOneNote) {
  OutgoingBytes out;
  out.add("partial line of some length\r\n");
  out.written(4);
  // Nothing is written between the rounds, so the note from the first cut is still waiting at each
  // later one and must be replaced with a higher count.
  for (int round = 0; round < 5; ++round) {
    out.add(numberedLines(round * 100, 100));
    out.capAt(400);
  }
  const std::string got = drain(out);
  EXPECT_EQ(got.find("*** "), got.rfind("*** ")) << "one note only: " << got;
  const std::size_t kept = firstNumbered(got);
  const int firstKept = std::stoi(got.substr(kept + 5));
  // No one is subtracted here: the line under way has no number, so the numbered lines lost are 0
  // to firstKept - 1.
  EXPECT_EQ(got.substr(0, kept),
            "ial line of some length\r\n" + lostLinesNotice(static_cast<std::size_t>(firstKept)))
      << "the last whole line before the first loss was the partial one";
}

TEST(OutgoingBytes, AStreamWithoutLineEndsIsCutToo) {
  OutgoingBytes out;
  out.add(std::string(10000, 'x'));
  out.capAt(1000);
  EXPECT_LE(out.size(), 1000u);
  const std::string got = drain(out);
  // With no line end to cut at, the dropped part of the stream counts as one line.
  EXPECT_EQ(got.rfind(lostLinesNotice(1), 0), 0u);
}

TEST(OutgoingBytes, ALongRunOfSmallWritesKeepsTheStoreSmall) {
  OutgoingBytes out;
  std::string got;
  for (int i = 0; i < 20000; ++i) {
    out.add("0123456789");
    const std::string_view next = out.next();
    got.append(next.substr(0, 9));
    out.written(9);
    EXPECT_LE(out.size(), std::size_t{20000} * 10 - got.size());
  }
  got += drain(out);
  EXPECT_EQ(got.size(), 200000u);
  EXPECT_EQ(got.substr(199990), "0123456789");
}

}  // namespace
}  // namespace yarnwick::node
