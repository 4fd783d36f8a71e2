/*
 * Runs the line editor on scripted keys and checks the painted row 25, the line it hands back, and
 * the history and channel state it leaves. A test queues its keys first and then calls edit(),
 * which reads one key and lets the editor take the others. If the edit ends, outcome and returned
 * hold its result. If the keys run out first, those two keep their old values and the screen is
 * what gets checked. History, insert mode, channels and clock carry over from one edit() to the
 * next within a test; the typed text does not.
 */
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/channel_slots.h"
#include "ui/editor_fixture.h"

namespace yarnwick::testing {
namespace {

using LineEditor = EditorTest;

TEST_F(LineEditor, TypedCharactersShowWithTheMarkerAfterThem) {
  t.typeKeys("hello");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView("hello", 6);
  // The text stays in normal video (0x07); expectView has already checked that the marker's cell
  // alone is reversed (0x70).
  EXPECT_EQ(t.console.cell(1, 25, 1).attribute, 0x07);
}

// With 69 characters the cursor stands in column 70, the last of the view, and nothing slides. The
// 70th would push it to column 71, so the window start moves from 1 to 2.
TEST_F(LineEditor, ViewSlidesAtTheSeventiethCharacter) {
  const std::string line = sample(70);
  t.typeKeys(line.substr(0, 69));
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(line.substr(0, 69), 70);

  t.typeKeys(line);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  // Window start 2: columns 1 to 69 show characters 2 to 70.
  expectView(chars(line, 2, 70), 70);
}

// Eighty characters are ten more than the view holds. Painting without a cut at column 70 would
// run over the digits placed in columns 71 to 80.
TEST_F(LineEditor, ColumnsBeyondTheViewAreNeverWritten) {
  t.console.locate(25, 71);
  t.console.print("0123456789", false);
  t.typeKeys(sample(80));
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  EXPECT_EQ(t.console.rowText(1, 25).substr(70), "0123456789");
}

TEST_F(LineEditor, EnterReturnsTheLineAndLeavesThePrompt) {
  t.typeKeys("hello world\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(outcome, EditOutcome::Line);
  EXPECT_EQ(returned, "hello world");
  expectOnlyPrompt();
  expectWindowIsScrollingArea();
  t.expectNothingSent();
}

TEST_F(LineEditor, EnterOnAnEmptyLineStoresNothing) {
  // An odd position such as 17 makes a reset or a step of the browse position visible.
  t.s.history.browseIndex = 17;
  t.typeKeys("\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "");
  EXPECT_EQ(t.s.history.slots[49], "");
  EXPECT_EQ(t.s.history.browseIndex, 17);
  expectOnlyPrompt();
}

// Both keys end the edit with outcome Line and an empty text, so the caller sees the same result
// as for Enter on an empty line. Abandoned is a different outcome, which Alt-H gives.
TEST_F(LineEditor, EscAndCtrlNDropTheLine) {
  for (const char key : {'\x1b', '\x0e'}) {
    t.s.history.browseIndex = 30;
    t.typeKeys(std::string("secret") + key);
    EXPECT_EQ(edit(), RunEnd::Returned) << int{key};
    EXPECT_EQ(outcome, EditOutcome::Line);
    EXPECT_EQ(returned, "") << int{key};
    EXPECT_EQ(t.s.history.slots[49], "") << int{key};
    EXPECT_EQ(t.s.history.browseIndex, 30) << int{key};
    expectOnlyPrompt();
    expectWindowIsScrollingArea();
  }
  t.expectNothingSent();
}

TEST_F(LineEditor, EscClearsRowTwentyFiveAloneAfterTheWindowWasWidened) {
  addChannel(t.s, "#a");
  // Row 23 gets text and row 24 holds the status line, so a clear that reached above row 25 would
  // blank something the checks below look for.
  t.console.locate(23, 1);
  t.console.print("conversation", false);
  t.s.savedRow = 23;
  t.typeKeys("abc");
  press(scan::kPgUp);  // redraws the status line, window back to rows 1 to 23
  t.typeKeys("d\x1b");
  EXPECT_EQ(edit(), RunEnd::Returned);
  t.expectRow(23, "conversation");
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
  expectOnlyPrompt();
}

TEST_F(LineEditor, CtrlGShowsAsHalfBlockAndReturnsAsBell) {
  t.typeKeys("a\x07z");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView("a\xDFz", 4);

  // The half block is turned back into byte 7 in the returned line only; the history keeps the
  // form shown on screen.
  t.typeKeys("\x07\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "\x07");
  EXPECT_EQ(t.s.history.slots[49], "\xDF");
  EXPECT_EQ(t.console.bells(), 0u);  // nothing rang while editing
}

TEST_F(LineEditor, CtrlGRoundTripThroughTheHistory) {
  t.typeKeys("ring\x07 now\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "ring\x07 now");
  EXPECT_EQ(t.s.history.slots[49], "ring\xDF now");
  // No browse position is set here: Up as the first key finds the line that Enter has just stored.
  press(scan::kUp);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView("ring\xDF now", 10);
}

// The tilde (126) is dropped as well, although it is printable ASCII; so are 127, tab and the
// control codes 1 and 26.
TEST_F(LineEditor, KeysOutsideTheTableAreIgnored) {
  // A shade and alpha have no ASCII form; Ctrl-J (10) neither: only 13 finishes a line.
  t.typeKeys("a~\x7f\xb0\xe0\tb\x01\x1a\n");
  t.pressKey(scan::kF1);  // a function key without a text
  t.pressKey(59 + 9);     // F10
  t.typeKeys("c\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "abc");
}

// Letters typed outside ASCII arrive as their code page 437 bytes and go in
// as their ASCII form; what has none (box drawing, the half block, Greek,
// the inverted question mark, whose form would be a plain "?") is dropped.
TEST_F(LineEditor, LettersOutsideAsciiGoInAsTheirAsciiForm) {
  // Some literals are split because a hex escape swallows every hex digit after it: "\x80a" would
  // be read as one number, too large for a char.
  const struct {
    const char* what;
    std::string keys;
    std::string line;
  } cases[] = {
      {"accents",
       "caf\x82 na\x8b"
       "ve \x80"
       "a",
       "cafe naive Ca"},
      {"sharp s and ligatures",
       "Gr\x81\xe1"
       "e \x91\x92",
       "Grusse aeAE"},
      {"no form",
       "a\xb0\xc9\xdf\xe3\xa8"
       "b",
       "ab"},
      {"a currency sign spelled out", "5\x9c", "5GBP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t.typeKeys(c.keys + "\r");
    EXPECT_EQ(edit(), RunEnd::Returned);
    EXPECT_EQ(returned, c.line);
  }
}

// Left puts the cursor on the y in column 2. The sharp s goes in as "ss", so the cursor moves on
// by two to column 4, where the marker covers the y.
TEST_F(LineEditor, AFormLongerThanOneLetterMovesTheCursorByItsLength) {
  t.typeKeys("xy");
  press(scan::kLeft);
  t.typeKeys("\xe1");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView("xssy", 4);
}

// The line has room for one character, 1023 of 1024, so the first s goes in and the second is
// dropped: a form can be cut in the middle.
TEST_F(LineEditor, AFormStopsAtTheLineLimit) {
  const std::string line = sample(1023);
  t.typeKeys(line + "\xe1\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, line + "s");
}

TEST_F(LineEditor, FunctionKeyTextArrivesAsTyped) {
  t.console.setFunctionKeyText(2, "/join #pc");
  // setFunctionKeyText counts the keys from 1 while the scan codes run on from kF1, so key 2 is
  // kF1 + 1.
  t.pressKey(scan::kF1 + 1);
  t.typeKeys("\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "/join #pc");
}

// Left stands on the e, and d makes "acde". Home and Right stand on the c, and b makes "abcde".
TEST_F(LineEditor, InsertModeInsertsBeforeTheCursor) {
  t.typeKeys("ace");
  press(scan::kLeft);
  t.typeKeys("d");
  press(scan::kHome);
  press(scan::kRight);
  t.typeKeys("b\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "abcde");
}

TEST_F(LineEditor, InsToggleOverwritesAndStatusLineWaitsForItsRedraw) {
  t.typeKeys("abcd");
  press(scan::kHome);
  press(scan::kIns);
  t.typeKeys("XY");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  // Ins changes the flag at once, but row 24 keeps its old insert sign in columns 65 to 67 until
  // something redraws the status line.
  EXPECT_FALSE(t.s.insertFlag);
  expectView("XYcd", 3);  // the marker hides the c under it
  EXPECT_EQ(t.rowText(24).substr(64, 3), "\xF9I\xF9");

  // The mode outlives the edit; Ins turns insert mode back on.
  t.typeKeys("ef");
  // Still overwriting, X replaces the e and leaves the cursor on the f. After Ins the Y goes in
  // before the f: "XYf".
  press(scan::kHome);
  t.typeKeys("X");
  press(scan::kIns);
  t.typeKeys("Y\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "XYf");
  EXPECT_TRUE(t.s.insertFlag);
}

// X replaces the c under the cursor. Y and Z find nothing left to replace and lengthen the line.
TEST_F(LineEditor, OverwriteAtTheEndAppends) {
  t.s.insertFlag = false;
  t.typeKeys("abc");
  press(scan::kLeft);
  t.typeKeys("XYZ\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "abXYZ");
}

// Backspace leaves "abcde", Del at Home "bcde". Two steps right stand on the d, and Backspace
// takes the c before it.
TEST_F(LineEditor, BackspaceAndDelRemoveAroundTheCursor) {
  t.typeKeys("abcdef\b");
  press(scan::kHome);
  press(scan::kDel);
  press(scan::kRight);
  press(scan::kRight);
  t.typeKeys("\b");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  // "bde" with the cursor on the d in column 2.
  expectView("bde", 2);
}

TEST_F(LineEditor, BackspaceAtStartAndDelAtEndAreIgnored) {
  t.typeKeys("ab");
  press(scan::kDel);
  press(scan::kHome);
  t.typeKeys("\b");
  press(scan::kLeft);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView("ab", 1);
}

// The suite has a name of its own because GoogleTest does not allow TEST and TEST_F in one suite.
// Each case builds its own session, so neither insert mode nor history leaks into the next.
TEST(LineEditorKeys, EditingKeysShapeTheFinishedLine) {
  const std::string home = extendedKey(scan::kHome);
  const std::string end = extendedKey(scan::kEnd);
  const std::string left = extendedKey(scan::kLeft);
  const std::string right = extendedKey(scan::kRight);
  const std::string del = extendedKey(scan::kDel);
  const struct {
    const char* name;
    std::vector<std::string> keys;
    std::string line;
  } cases[] = {
      {"backspace at end", {"a", "b", "c", "\b", "\b"}, "a"},
      {"del at home", {"a", "b", "c", home, del}, "bc"},
      {"del in middle", {"a", "b", "c", left, left, del}, "ac"},
      {"del at end ignored", {"a", "b", del}, "ab"},
      {"backspace at start ignored", {"a", "b", home, "\b"}, "ab"},
      {"backspace in middle", {"a", "b", "c", left, "\b"}, "ac"},
      {"right stops at end", {"a", "b", right, right, "c"}, "abc"},
      {"left stops at start", {"a", "b", home, left, "c"}, "cab"},
      {"end after home", {"a", "b", home, end, "c"}, "abc"},
      {"right then insert", {"a", "b", "c", home, right, "X"}, "aXbc"},
  };
  for (const auto& c : cases) {
    Scenario session;
    session.startSession();
    for (const std::string& key : c.keys) session.keyboard.press(key);
    session.typeKeys("\r");
    // Starts as Abandoned so that a run which never gets its result fails the outcome check.
    EditedLine result{EditOutcome::Abandoned, ""};
    EXPECT_EQ(session.run([&] {
      result = editLine(session.s, session.console.readKey(), dispatchCommand);
    }),
              RunEnd::Returned)
        << c.name;
    EXPECT_EQ(result.outcome, EditOutcome::Line) << c.name;
    EXPECT_EQ(result.line, c.line) << c.name;
  }
}

TEST_F(LineEditor, RightAtTheEndOnlyRepaints) {
  t.typeKeys("ab");
  press(scan::kRight);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView("ab", 3);
}

// An edit ends by itself when its line is empty and no key is readable yet. Otherwise the caller
// would stay blocked until the key at 5.0.
TEST_F(LineEditor, HomeAsFirstKeyOnAnEmptyLineEndsTheEdit) {
  press(scan::kHome);
  t.typeKeys("x", 5.0);  // a later key starts the next edit
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(outcome, EditOutcome::Line);
  EXPECT_EQ(returned, "");
  EXPECT_EQ(t.clock.now, 0.0);  // it did not wait for the later key
  expectView("", 1);
  expectWindowIsScrollingArea();
}

TEST_F(LineEditor, LineEmptiedByBackspaceEndsOnceNoKeyWaits) {
  t.typeKeys("ab\b\b");
  t.typeKeys("c", 3.0);
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "");
  EXPECT_EQ(t.s.history.slots[49], "");
  EXPECT_EQ(t.clock.now, 0.0);
  EXPECT_FALSE(t.keyboard.empty());  // the later key is left for the next edit
}

// Here c and d are already readable when the second Backspace empties the line, so the edit
// continues. The test above differs only in that its next key comes later.
TEST_F(LineEditor, LineEmptiedWhileKeysWaitGoesOn) {
  t.typeKeys("ab\b\bcd\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "cd");
}

// The line holds "ab", so the editor sleeps instead of ending. The scripted clock moves only in a
// wait, which is why it reads exactly 42 afterwards.
TEST_F(LineEditor, WaitForTheNextKeySleepsUntilItComes) {
  t.typeKeys("ab");
  t.typeKeys("c\r", 42.0);
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "abc");
  EXPECT_EQ(t.clock.now, 42.0);
}

TEST_F(LineEditor, WhileEditingTheSerialLineWaits) {
  t.receive("PING :irc.tolva.net");
  t.typeKeys("ab");
  t.typeKeys("\r", 10.0);
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "ab");
  t.expectNothingSent();
  // The count includes the line end that receive() adds. All 21 bytes still waiting means the
  // editor read none of them, even while it slept until 10.0.
  EXPECT_EQ(t.serial.bytesWaiting(),
            static_cast<int>(std::string("PING :irc.tolva.net\r\n").size()));
}

// A recalled line of 70 keeps window start 1 and leaves the cursor in column 71, outside the view,
// hence no marker. The same 70 characters typed by hand slide the view by one and show it.
TEST_F(LineEditor, RecalledLineOfSeventyShowsWholeWithoutMarker) {
  const std::string line = sample(70);
  recall(line);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(line, 0);

  // Typing appends and slides the view by one per character, the cursor
  // staying in column 71.
  recall(line);
  t.typeKeys("#");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(chars(line, 2, 70) + "#", 0);

  recall(line);
  t.typeKeys("#!");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(chars(line, 3, 70) + "#!", 0);

  // Backspace there brings the marker back in column 70.
  recall(line);
  // Backspace leaves 71 characters and window start 3. Characters 3 to 71 fill 69 columns, and the
  // cursor is back inside the view.
  t.typeKeys("#!\b");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(chars(line, 3, 70) + "#", 70);
}

// The cursor goes to column 70 behind the last character, so the window starts at 100 - 69 + 1 =
// 32.
TEST_F(LineEditor, RecalledLineOfHundredShowsItsLastSixtyNine) {
  const std::string line = sample(100);
  recall(line);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(chars(line, 32, 100), 70);
}

TEST_F(LineEditor, BackspaceAtColumnOneWithTheViewScrolled) {
  const std::string line = sample(100);
  recall(line);
  pressTimes(scan::kLeft, 69);  // window start 32, cursor column 1
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(chars(line, 32, 100), 1);

  recall(line);
  pressTimes(scan::kLeft, 69);
  t.typeKeys("\b");
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  // Character 31 is gone, the view starts one to the left and the marker
  // still stands on character 32.
  expectView(chars(line, 32, 100), 1);

  recall(line);
  pressTimes(scan::kLeft, 69);
  // The two Backspaces take characters 31 and 30, both with the cursor in column 1. Right and
  // Enter change no text, so 98 characters come back.
  t.typeKeys("\b\b");
  press(scan::kRight);
  t.typeKeys("\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, chars(line, 1, 29) + chars(line, 32, 100));
}

TEST_F(LineEditor, LeftAtColumnOneSlidesTheView) {
  const std::string line = sample(100);
  recall(line);
  pressTimes(scan::kLeft, 69);
  press(scan::kLeft);  // window start 31
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  // Characters 31 to 100 are exactly 70, so the view is full and the marker covers character 31.
  expectView(chars(line, 31, 100), 1);
}

TEST_F(LineEditor, LineLimitInInsertMode) {
  const std::string line = sample(1024);
  t.typeKeys(line + "XYZ");
  press(scan::kHome);
  t.typeKeys("Q\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, line);
}

// A full line refuses even a character that would only replace another and not lengthen it; Ctrl-G
// is refused in the same way.
TEST_F(LineEditor, LineLimitInOverwriteModeToo) {
  const std::string line = sample(1024);
  t.s.insertFlag = false;
  t.typeKeys(line);
  press(scan::kHome);
  t.typeKeys("Q\x07");
  t.typeKeys("\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, line);
}

TEST_F(LineEditor, AtTheLimitBackspaceAndDelStillWork) {
  const std::string line = sample(1024);
  t.typeKeys(line);
  press(scan::kHome);
  press(scan::kDel);
  press(scan::kEnd);
  t.typeKeys("\b!");
  t.typeKeys("?\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  // Del made room for one, Backspace for another: "!" and "?" both fit.
  EXPECT_EQ(returned, chars(line, 2, 1023) + "!?");
  // Del and Backspace bring 1024 down to 1022, and the two new characters fill it up again.
  EXPECT_EQ(returned.size(), 1024u);
}

TEST_F(LineEditor, EndOfALongLineShowsItsLastSixtyNine) {
  const std::string line = sample(300);
  t.typeKeys(line);
  // Home first moves the window start back to 1, so End has to work it out anew: 300 - 69 + 1 =
  // 232.
  press(scan::kHome);
  press(scan::kEnd);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(chars(line, 232, 300), 70);
}

TEST_F(LineEditor, HomeShowsTheStartOfALongLine) {
  const std::string line = sample(300);
  t.typeKeys(line);
  press(scan::kHome);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView(chars(line, 1, 70), 1);
}

TEST_F(LineEditor, RightAtColumnSeventySlidesTheView) {
  const std::string line = sample(100);
  t.typeKeys(line);
  press(scan::kHome);
  pressTimes(scan::kRight, 71);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  // 69 steps reach column 70, two more move the window start to 3.
  expectView(chars(line, 3, 72), 70);
}

// The edit keeps its text and goes on waiting, which ScriptExhausted shows, but row 25 is painted
// without that text until another key comes.
TEST_F(LineEditor, PgUpWithTextRedrawsStatusLineAndLeavesOnlyThePrompt) {
  addChannel(t.s, "#alpha");
  addChannel(t.s, "#beta");
  t.s.savedRow = 4;
  t.typeKeys("half a line");
  press(scan::kPgUp);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  EXPECT_EQ(t.s.currentChannel, "#alpha");
  EXPECT_EQ(t.rowText(24).substr(28, 16), "#alpha          ");
  expectOnlyPrompt();
  expectWindowIsScrollingArea();
}

TEST_F(LineEditor, TextSurvivesPgUpAndIsRepaintedByTheNextKey) {
  addChannel(t.s, "#alpha");
  addChannel(t.s, "#beta");
  t.typeKeys("half");
  press(scan::kPgUp);
  press(scan::kPgDn);
  press(scan::kRight);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  EXPECT_EQ(t.s.currentChannel, "#beta");
  EXPECT_EQ(t.rowText(24).substr(28, 16), "#beta           ");
  expectView("half", 5);

  // With #gamma added after #beta, PgDn lands on the first channel, #alpha, and not on #gamma.
  addChannel(t.s, "#gamma");
  t.typeKeys("line");
  press(scan::kPgDn);
  t.typeKeys("!\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "line!");
  EXPECT_EQ(t.s.currentChannel, "#alpha");
}

TEST_F(LineEditor, PgUpWithoutAChangeRedrawsNothing) {
  addChannel(t.s, "#only");
  // Makes the single channel the selected one beforehand, so that neither PgUp nor PgDn finds
  // another to change to.
  ASSERT_TRUE(selectNextChannel(t.s));
  t.s.currentChannel = "#only";
  t.typeKeys("text");
  press(scan::kPgUp);
  press(scan::kPgDn);
  EXPECT_EQ(edit(), RunEnd::ScriptExhausted);
  expectView("text", 5);
  // While editing, the window starts at row 25. A redraw of the status line would have put its top
  // back to 1.
  EXPECT_EQ(t.console.windowTop(), 25);
}

// The rule for an empty line applies here too: PgUp switches the channel, and with no text and no
// key waiting the edit is over.
TEST_F(LineEditor, PgUpAsFirstKeyWithNothingTypedEndsTheEdit) {
  addChannel(t.s, "#a");
  addChannel(t.s, "#b");
  press(scan::kPgUp);
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(outcome, EditOutcome::Line);
  EXPECT_EQ(returned, "");
  EXPECT_EQ(t.s.currentChannel, "#a");
}

TEST_F(LineEditor, AltLAsFirstKeyListsChannelsAndEndsTheEdit) {
  addChannel(t.s, "#a");
  addChannel(t.s, "#b");
  addChannel(t.s, "#c");
  // Removing the middle channel leaves its slot empty and the others in place, so #c is still
  // listed as 3.
  removeChannel(t.s, "#b");
  t.s.savedRow = 3;
  press(scan::kAltL);
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(outcome, EditOutcome::Line);
  EXPECT_EQ(returned, "");
  t.expectRow(3, "*** Active Channels");
  t.expectRow(4, "1: #a");
  t.expectRow(5, "2:");
  t.expectRow(6, "3: #c");
  // The heading and three slots take rows 3 to 6, and the saved row moves on to the next free one.
  EXPECT_EQ(t.s.savedRow, 7);
  expectWindowIsScrollingArea();
  t.expectNothingSent();
}

TEST_F(LineEditor, AltLDuringAnEditKeepsTheLine) {
  addChannel(t.s, "#a");
  t.typeKeys("keep");
  press(scan::kAltL);
  t.typeKeys("!\r");
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(returned, "keep!");
  t.expectRow(1, "*** Active Channels");
  t.expectRow(2, "1: #a");
}

// Alt-H needs the help file written here and takes the following key to leave the text, so the x
// never reaches the line. Unlike Esc, it reports Abandoned.
TEST_F(LineEditor, AltHAbandonsTheEdit) {
  t.writeFile("help/topics.hlp", "Topics\r\n");
  t.s.history.browseIndex = 12;
  t.typeKeys("dropped");
  press(scan::kAltH);
  t.typeKeys("x");  // the key that leaves the help text
  EXPECT_EQ(edit(), RunEnd::Returned);
  EXPECT_EQ(outcome, EditOutcome::Abandoned);
  EXPECT_EQ(returned, "");
  EXPECT_EQ(t.s.history.slots[49], "");
  EXPECT_EQ(t.s.history.browseIndex, 12);
}

}  // namespace
}  // namespace yarnwick::testing
