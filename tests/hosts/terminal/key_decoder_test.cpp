#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mouse_driver.h"

namespace terminal {
namespace {

struct Recorder : InputSink {
  std::vector<DecodedKey> Keys;
  std::vector<DecodedMouse> Mice;
  std::vector<DecodedReply> Replies;
  void Key(const DecodedKey& key) override { Keys.push_back(key); }
  void Mouse(const DecodedMouse& mouse) override { Mice.push_back(mouse); }
  void Reply(const DecodedReply& reply) override { Replies.push_back(reply); }

  // The keys as "c/s" pairs, for readable comparisons.
  std::string Pairs() const {
    std::string all;
    for (const DecodedKey& k : Keys) {
      if (!all.empty()) all += ' ';
      all += std::to_string(k.Character) + "/" + std::to_string(k.ScanCode);
    }
    return all;
  }
};

// Feeds the bytes at one moment, then lets the time-out pass.
Recorder Decode(const std::string& bytes) {
  KeyDecoder decoder;
  Recorder r;
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1000, r);
  decoder.Expire(1000 + kEscapeTimeoutMicros, r);
  return r;
}

struct Case {
  const char* Name;
  std::string Bytes;
  const char* Pairs;
};

// Sequences of xterm, VTE, rxvt, the Linux console and kitty, and what a PC keyboard gives for
// the same keys.
const Case kCases[] = {
    {"letter", "a", "97/30"},
    {"capital", "Q", "81/16"},
    {"digit and symbol", "7;", "55/8 59/39"},
    {"space", " ", "32/57"},
    {"Enter", "\r", "13/28"},
    {"Tab", "\t", "9/15"},
    {"Backspace DEL", "\x7f", "8/14"},
    {"Backspace BS", "\x08", "8/14"},
    {"Ctrl-C", "\x03", "3/46"},
    {"Ctrl-Z", "\x1a", "26/44"},
    {"Ctrl-backslash", "\x1c", "28/43"},
    {"Ctrl-space", std::string(1, '\0'), "0/3"},
    {"Up xterm", "\x1b[A", "0/72"},
    {"Down application mode", "\x1bOB", "0/80"},
    {"Left", "\x1b[D", "0/75"},
    {"Right", "\x1b[C", "0/77"},
    {"Home xterm", "\x1b[H", "0/71"},
    {"End application mode", "\x1bOF", "0/79"},
    {"Home rxvt and Linux", "\x1b[1~\x1b[7~", "0/71 0/71"},
    {"End rxvt and Linux", "\x1b[4~\x1b[8~", "0/79 0/79"},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "0/82 0/83 0/73 0/81"},
    {"Ctrl+Left Ctrl+Right xterm", "\x1b[1;5D\x1b[1;5C", "0/115 0/116"},
    {"Ctrl+Home Ctrl+End", "\x1b[1;5H\x1b[1;5F", "0/119 0/117"},
    {"Ctrl+PgUp Ctrl+PgDn", "\x1b[5;5~\x1b[6;5~", "0/132 0/118"},
    {"Ctrl+arrows rxvt", "\x1bOd\x1bOc", "0/115 0/116"},
    {"Ctrl+Home rxvt", "\x1b[7^", "0/119"},
    {"Shift+Tab", "\x1b[Z", "0/15"},
    {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", "0/59 0/60 0/61 0/62"},
    {"F1-F4 rxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "0/59 0/60 0/61 0/62"},
    {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "0/59 0/60 0/61 0/62 0/63"},
    {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "0/63 0/64 0/65 0/66 0/67 0/68"},
    {"F11 F12", "\x1b[23~\x1b[24~", "0/133 0/134"},
    {"Shift+F1 xterm", "\x1b[1;2P", "0/84"},
    {"Shift+F1 old xterm", "\x1bO2P", "0/84"},
    {"Shift+F5 F10 F12 xterm", "\x1b[15;2~\x1b[21;2~\x1b[24;2~", "0/88 0/93 0/136"},
    {"Shift+F3 F10 rxvt", "\x1b[25~\x1b[34~", "0/86 0/93"},
    {"Shift+F12 rxvt", "\x1b[24$", "0/136"},
    {"Ctrl+F1 Ctrl+F11 xterm", "\x1b[1;5P\x1b[23;5~", "0/94 0/137"},
    {"Ctrl+F2 rxvt", "\x1b[12^", "0/95"},
    {"Alt+F1 Alt+F10 Alt+F12", "\x1b[1;3P\x1b[21;3~\x1b[24;3~", "0/104 0/113 0/140"},
    {"Alt+F1 rxvt", "\x1b\x1b[11~", "0/104"},
    {"Alt+letters",
     "\x1b"
     "d\x1bq\x1bM",
     "0/32 0/16 0/50"},
    {"Alt+digits",
     "\x1b"
     "1\x1b"
     "8\x1b"
     "9\x1b"
     "0",
     "0/120 0/127 0/128 0/129"},
    {"Alt+- Alt+=", "\x1b-\x1b=", "0/130 0/131"},
    {"Alt+Backspace", "\x1b\x7f", "0/14"},
    {"kitty keys", "\x1b[97;3u\x1b[9;2u\x1b[99;5u\x1b[13u", "0/30 0/15 3/46 13/28"},
    {"modifyOtherKeys", "\x1b[27;5;105~", "9/23"},
    // Text outside printable ASCII is the one character the fields refuse, whatever its code.
    {"UTF-8 with code page 437 codes", "\xc3\xa9\xc3\x84\xe2\x96\x91\xcf\x80",
     "127/0 127/0 127/0 127/0"},
    // ü é â ä à (129..133) would read as mouse codes, á (160) as Alt+D, ╟ ╨ ╙ (199, 208, 211) as
    // Home, Down and Del.
    {"letters whose codes are keys to the program",
     "\xc3\xbc\xc3\xa9\xc3\xa2\xc3\xa4\xc3\xa0\xc3\xa1\xe2\x95\x9f\xe2\x95\xa8\xe2\x95\x99",
     "127/0 127/0 127/0 127/0 127/0 127/0 127/0 127/0 127/0"},
    {"UTF-8 without a code", "x\xe2\x82\xac\xf0\x9f\x98\x80y", "120/45 127/0 127/0 121/21"},
    // ◘ ♪ ← ⌂ stand for codes 8, 13, 27 and 127: as text they must not act as keys.
    {"control glyphs as text",
     "a\xe2\x97\x98\xe2\x99\xaa\xe2\x86\x90\xe2\x8c\x82"
     "b",
     "97/30 127/0 127/0 127/0 127/0 98/48"},
    {"control glyphs in a paste",
     "\x1b[200~M\xe2\x99\xaa"
     "A\x1b[201~",
     "77/50 127/0 65/30"},
    {"broken UTF-8", "\xe2\x96z\xff\x80", "122/44"},
    {"bracketed paste", "\x1b[200~Hi\r\nyou\tx\x1b[201~",
     "72/35 105/23 13/28 121/21 111/24 "
     "117/22 9/15 120/45"},
    {"paste drops controls",
     "\x1b[200~a\x03"
     "b\x1b[201~\x1b[A",
     "97/30 98/48 0/72"},
    // A terminal sends no key inside a paste: its end marker was lost, and the key acts.
    {"a key ends an unended paste", "\x1b[200~a\x1b[Ab\nc\x1b[201~",
     "97/30 0/72 98/48 10/36 99/46"},
    {"Alt+D ends an unended paste",
     "\x1b[200~a\x1b"
     "d\n",
     "97/30 0/32 10/36"},
    // Colours and other sequences in pasted text are no keys: the paste goes on (LF is Enter).
    {"colours inside a paste", "\x1b[200~a\x1b[31m\nb\x1b[0m\x1b[201~\n",
     "97/30 13/28 98/48 10/36"},
    {"unknown CSI dropped whole", "\x1b[99~\x1b[1;2;3;4;5X\x1b[?1;2Yq", "113/16"},
    {"focus reports dropped", "\x1b[I\x1b[O", ""},
    {"OSC and DCS dropped", "\x1b]11;rgb:0/0/0\x07\x1bP+q544e\x1b\\k", "107/37"},
    {"overlong sequence dropped", "\x1b[" + std::string(200, '1') + "~z", "122/44"},
    {"control inside a sequence", "\x1b[1;\r", "13/28"},
    {"Esc before a sequence", "\x1b", "27/1"},
    {"Esc Esc", "\x1b\x1b", "27/1 27/1"},
};

class DecoderTable : public testing::TestWithParam<Case> {};

TEST_P(DecoderTable, GivesThePcKeys) {
  const Case& c = GetParam();
  Recorder r = Decode(c.Bytes);
  EXPECT_EQ(r.Pairs(), c.Pairs);
  EXPECT_TRUE(r.Mice.empty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, DecoderTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.Name; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(KeyDecoder, SplitSequencesDecodeAsWhole) {
  // Byte by byte, at one moment: the same keys as in one piece.
  for (const Case& c : kCases) {
    KeyDecoder decoder;
    Recorder r;
    for (char b : c.Bytes) {
      uint8_t byte = static_cast<uint8_t>(b);
      decoder.Feed(&byte, 1, 5000, r);
    }
    decoder.Expire(5000 + kEscapeTimeoutMicros, r);
    EXPECT_EQ(r.Pairs(), c.Pairs) << c.Name;
  }
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeOut) {
  KeyDecoder decoder;
  Recorder r;
  uint8_t esc = 0x1B;
  decoder.Feed(&esc, 1, 1000, r);
  EXPECT_TRUE(r.Keys.empty());
  EXPECT_EQ(decoder.Deadline(), 1000 + kEscapeTimeoutMicros);
  decoder.Expire(1000 + kEscapeTimeoutMicros - 1, r);
  EXPECT_TRUE(r.Keys.empty());
  decoder.Expire(1000 + kEscapeTimeoutMicros, r);
  EXPECT_EQ(r.Pairs(), "27/1");
  EXPECT_EQ(decoder.Deadline(), 0u);
}

TEST(KeyDecoder, EscThenLetterAfterTheTimeOutAreTwoKeys) {
  KeyDecoder decoder;
  Recorder r;
  uint8_t esc = 0x1B, a = 'a';
  decoder.Feed(&esc, 1, 1000, r);
  decoder.Feed(&a, 1, 1000 + kEscapeTimeoutMicros + 1, r);  // no Expire call in between
  EXPECT_EQ(r.Pairs(), "27/1 97/30");
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAtTheTimeOut) {
  for (std::string partial : {"\x1b[1;5", "\x1bO", "\x1b[<0;10", "\x1bP1$r", "\xe2\x96"}) {
    KeyDecoder decoder;
    Recorder r;
    decoder.Feed(reinterpret_cast<const uint8_t*>(partial.data()), partial.size(), 0, r);
    decoder.Expire(kEscapeTimeoutMicros, r);
    uint8_t tail[] = {'A', '~', 'q'};
    decoder.Feed(tail, 3, kEscapeTimeoutMicros + 10, r);
    EXPECT_EQ(r.Pairs(), "65/30 126/41 113/16") << partial.substr(1);
  }
}

TEST(KeyDecoder, APasteWithoutItsEndMarkerEndsAfterAPause) {
  KeyDecoder decoder;
  Recorder r;
  const std::string start = "\x1b[200~ab";
  decoder.Feed(reinterpret_cast<const uint8_t*>(start.data()), start.size(), 1000, r);
  EXPECT_EQ(decoder.Deadline(), 1000 + kPasteTimeoutMicros);
  decoder.Expire(1000 + kPasteTimeoutMicros, r);
  const std::string up = "\x1b[A";
  decoder.Feed(reinterpret_cast<const uint8_t*>(up.data()), up.size(), 2000 + kPasteTimeoutMicros,
               r);
  decoder.Expire(2000 + kPasteTimeoutMicros + kEscapeTimeoutMicros, r);
  EXPECT_EQ(r.Pairs(), "97/30 98/48 0/72") << "Up works again after the paste timed out";
}

TEST(KeyDecoder, AnEscLeftInAnUnendedPasteIsNoKey) {
  KeyDecoder decoder;
  Recorder r;
  const std::string bytes = "\x1b[200~a\x1b";
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1000, r);
  decoder.Expire(1000 + kPasteTimeoutMicros, r);
  EXPECT_EQ(r.Pairs(), "97/30");
  EXPECT_EQ(decoder.Deadline(), 0u);
}

TEST(KeyDecoder, AMouseReportEndsAnUnendedPaste) {
  KeyDecoder decoder;
  Recorder r;
  const std::string bytes = "\x1b[200~a\x1b[<0;3;4M";
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1000, r);
  EXPECT_FALSE(decoder.InPaste());
  ASSERT_EQ(r.Mice.size(), 1u) << "the click acts";
  EXPECT_EQ(r.Mice[0].Column, 2);
  EXPECT_EQ(r.Mice[0].Buttons, pc::kLeftButton);
  EXPECT_EQ(r.Pairs(), "97/30");
}

// Keys of one paste are told from the next one's, also when no key came between.
TEST(KeyDecoder, EachPasteHasItsOwnNumber) {
  KeyDecoder decoder;
  Recorder r;
  const std::string one = "\x1b[200~a\x1b[201~", two = "\x1b[200~b";
  decoder.Feed(reinterpret_cast<const uint8_t*>(one.data()), one.size(), 1000, r);
  const uint32_t first = decoder.PasteNumber();
  EXPECT_FALSE(decoder.InPaste());
  decoder.Feed(reinterpret_cast<const uint8_t*>(two.data()), two.size(), 1000, r);
  EXPECT_TRUE(decoder.InPaste());
  EXPECT_NE(decoder.PasteNumber(), first);
}

TEST(KeyDecoder, SgrMouseReportsCellsAndButtons) {
  Recorder r = Decode(
      "\x1b[<35;10;5M"   // motion, no button, cell (9, 4)
      "\x1b[<0;11;6M"    // left pressed
      "\x1b[<32;12;6M"   // motion with left held
      "\x1b[<2;12;6M"    // right pressed too
      "\x1b[<0;12;6m"    // left released
      "\x1b[<2;12;6m"    // right released
      "\x1b[<64;1;1M"    // wheel: nothing
      "\x1b[<20;3;4M");  // the left button with Shift (4) and Ctrl (16)
  ASSERT_EQ(r.Mice.size(), 7u);
  EXPECT_EQ(r.Mice[0].Column, 9);
  EXPECT_EQ(r.Mice[0].Row, 4);
  EXPECT_EQ(r.Mice[0].Buttons, 0);
  EXPECT_EQ(r.Mice[1].Buttons, pc::kLeftButton);
  EXPECT_EQ(r.Mice[2].Buttons, pc::kLeftButton);
  EXPECT_EQ(r.Mice[2].Column, 11);
  EXPECT_EQ(r.Mice[3].Buttons, pc::kLeftButton | pc::kRightButton);
  EXPECT_EQ(r.Mice[4].Buttons, pc::kRightButton);
  EXPECT_EQ(r.Mice[5].Buttons, 0);
  EXPECT_EQ(r.Mice[6].Buttons, pc::kLeftButton);
  EXPECT_EQ(r.Mice[6].Shift, kShiftFlag | kCtrlFlag);
  EXPECT_TRUE(r.Keys.empty());
}

TEST(KeyDecoder, MotionWithoutButtonsClearsALostRelease) {
  Recorder r = Decode("\x1b[<0;5;5M\x1b[<35;6;5M");
  ASSERT_EQ(r.Mice.size(), 2u);
  EXPECT_EQ(r.Mice[1].Buttons, 0);
}

// rxvt-unicode reports motion with the last button pressed, released or not: a press only
// where one was reported and no release since.
TEST(KeyDecoder, MotionNamesAButtonHeldOnlyAfterItsPress) {
  Recorder r = Decode(
      "\x1b[<32;4;5M"  // motion with left, never pressed
      "\x1b[<0;5;5M"   // left pressed
      "\x1b[<32;6;5M"  // motion with left held
      "\x1b[<0;6;5m"   // left released
      "\x1b[<32;7;5M"  // motion with left, as rxvt-unicode reports it after the release
      "\x1b[M@(%");    // the same in the X10 form
  ASSERT_EQ(r.Mice.size(), 6u);
  const uint8_t held[6] = {0, pc::kLeftButton, pc::kLeftButton, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.Mice[i].Buttons, held[i]) << i;
}

TEST(KeyDecoder, X10MouseReports) {
  // Button 0 at (33 - 32, 34 - 32) = cell (0, 1); then the release.
  Recorder r = Decode("\x1b[M !\"\x1b[M#!\"");
  ASSERT_EQ(r.Mice.size(), 2u);
  EXPECT_EQ(r.Mice[0].Column, 0);
  EXPECT_EQ(r.Mice[0].Row, 1);
  EXPECT_EQ(r.Mice[0].Buttons, pc::kLeftButton);
  EXPECT_EQ(r.Mice[1].Buttons, 0);
}

TEST(KeyDecoder, RepliesToTheQueries) {
  Recorder r = Decode("\x1b[?2026;2$y\x1b[?25;1$y\x1bP1$r4 q\x1b\\\x1bP0$r\x1b\\\x1b[?62;22c");
  ASSERT_EQ(r.Replies.size(), 5u);
  EXPECT_EQ(r.Replies[0].Kind, ReplyKind::ModeReport);
  EXPECT_EQ(r.Replies[0].Mode, 2026);
  EXPECT_EQ(r.Replies[0].Value, 2);
  EXPECT_EQ(r.Replies[1].Mode, 25);
  EXPECT_EQ(r.Replies[1].Value, 1);
  EXPECT_EQ(r.Replies[2].Kind, ReplyKind::CursorStyle);
  EXPECT_EQ(r.Replies[2].Value, 4);
  EXPECT_EQ(r.Replies[3].Kind, ReplyKind::CursorStyle);
  EXPECT_EQ(r.Replies[3].Value, -1);
  EXPECT_EQ(r.Replies[4].Kind, ReplyKind::DeviceAttributes);
  EXPECT_TRUE(r.Keys.empty());
}

// The cursor's position, asked for, comes as CSI row ; column R, which is also xterm's Shift+F3
// (CSI 1 ; 2 R): the first one after the question is the answer, any other a key, and none is
// awaited once the device attributes (answered after it) have come.
TEST(KeyDecoder, ACursorReportIsTheAnswerOnlyWhenOneIsExpected) {
  struct Case {
    const char* Name;
    bool Expected;
    std::string Bytes;
    int Replies;        // cursor reports among the replies
    std::string Pairs;  // the keys
  };
  const Case kCases[] = {
      {"asked", true, "\x1b[1;2R", 1, ""},
      {"not asked", false, "\x1b[1;2R", 0, "0/86"},
      {"asked, then Shift+F3", true, "\x1b[1;3R\x1b[1;2R", 1, "0/86"},
      {"asked, the attributes first", true, "\x1b[?62;22c\x1b[1;2R", 0, "0/86"},
  };
  for (const Case& c : kCases) {
    KeyDecoder decoder;
    if (c.Expected) decoder.ExpectCursorReport();
    Recorder r;
    decoder.Feed(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(), 1000, r);
    int reports = 0;
    for (const DecodedReply& reply : r.Replies) {
      if (reply.Kind != ReplyKind::CursorPosition) continue;
      ++reports;
      EXPECT_EQ(reply.Mode, 1) << c.Name;
      EXPECT_EQ(reply.Value, c.Bytes[4] - '0') << c.Name;
    }
    EXPECT_EQ(reports, c.Replies) << c.Name;
    EXPECT_EQ(r.Pairs(), c.Pairs) << c.Name;
  }
}

// st ends its replies with BEL, xterm with ST; the cursor's colour comes as OSC 12.
TEST(KeyDecoder, RepliesEndedByBelAreRead) {
  Recorder r = Decode("\x1b]4;1;rgb:cdcd/0000/0000\x07\x1b]12;rgb:cccc/cccc/cccc\x07\x1b[?6c");
  ASSERT_EQ(r.Replies.size(), 3u);
  EXPECT_EQ(r.Replies[0].Kind, ReplyKind::Colour);
  EXPECT_EQ(r.Replies[1].Kind, ReplyKind::CursorColour);
  EXPECT_EQ(r.Replies[2].Kind, ReplyKind::DeviceAttributes);
  EXPECT_TRUE(r.Keys.empty());
}

// rxvt-unicode ends its palette reply with ESC alone, the device attributes right after it.
TEST(KeyDecoder, AReplyEndedByALoneEscIsRead) {
  Recorder r = Decode("\x1b]4;0;rgb:0000/0000/0000\x1b\x1b[?1;2c");
  ASSERT_EQ(r.Replies.size(), 2u);
  EXPECT_EQ(r.Replies[0].Kind, ReplyKind::Colour);
  EXPECT_EQ(r.Replies[1].Kind, ReplyKind::DeviceAttributes);
  EXPECT_TRUE(r.Keys.empty());
  // As the last thing read, the lone ESC ends it at the time-out, and is no Esc key.
  Recorder last = Decode("\x1b]4;7;rgb:aaaa/aaaa/aaaa\x1b");
  ASSERT_EQ(last.Replies.size(), 1u);
  EXPECT_EQ(last.Replies[0].Kind, ReplyKind::Colour);
  EXPECT_EQ(last.Pairs(), "");
}

TEST(KeyDecoder, SecondaryAttributesNameTheTerminal) {
  Recorder r = Decode("\x1b[>83;40800;0c\x1b[>84;0;0c");
  ASSERT_EQ(r.Replies.size(), 2u);
  EXPECT_EQ(r.Replies[0].Kind, ReplyKind::SecondaryAttributes);
  EXPECT_EQ(r.Replies[0].Value, 83);  // GNU screen
  EXPECT_EQ(r.Replies[0].Mode, 40800);
  EXPECT_EQ(r.Replies[1].Value, 84);  // tmux
  EXPECT_TRUE(r.Keys.empty());
}

// xterm's eightBitInput: Alt+D as "\u00e4" (d with the eighth bit), Alt+Enter as U+008D.
TEST(KeyDecoder, EightBitAltWhereTheTerminalSendsIt) {
  const std::string bytes = "\xc3\xa4\xc2\x8d\xc3\xb1";
  KeyDecoder decoder;
  decoder.SetEightBitMeta(true);
  Recorder r;
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1000, r);
  EXPECT_EQ(r.Pairs(), "0/32 0/28 0/16");  // Alt+D, Alt+Enter, Alt+Q
  // Elsewhere the same bytes are text the fields refuse.
  EXPECT_EQ(Decode(bytes).Pairs(), "127/0 127/0 127/0");
}

TEST(KeyDecoder, ModifiersBecomeShiftFlags) {
  Recorder r = Decode("\x1b[1;2A\x1b[1;5C\x1b[1;3P\x03");
  ASSERT_EQ(r.Keys.size(), 4u);
  EXPECT_EQ(r.Keys[0].Shift, kShiftFlag);
  EXPECT_EQ(r.Keys[1].Shift, kCtrlFlag);
  EXPECT_EQ(r.Keys[2].Shift, kAltFlag);
  EXPECT_EQ(r.Keys[3].Shift, kCtrlFlag);
}

}  // namespace
}  // namespace terminal
