#include "platform/term_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/cp437.h"
#include "term_writer_screens.h"
#include "vterm_screen.h"

namespace quill {
namespace {

using testing::VtScreen;

// What the terminal back end sends once before any frame.
constexpr char kAutowrapOff[] = "\x1b[?7l";

ScreenCells Blank(uint8_t attr = 0x07) {
  ScreenCells s;
  s.fill(Cell{' ', attr});
  return s;
}

void Put(ScreenCells& s, int col, int row, uint8_t ch, uint8_t attr = 0x07) {
  s[(row - 1) * kCols + (col - 1)] = Cell{ch, attr};
}

// A screen that uses every byte and attribute somewhere.
ScreenCells Busy() {
  ScreenCells s;
  for (int i = 0; i < kCols * kRows; ++i)
    s[i] = Cell{static_cast<uint8_t>(i * 7), static_cast<uint8_t>((i / 3) & 0x7F)};
  return s;
}

int ExpectedFg(uint8_t attr) {
  int fg = attr & 0x0F;
  return (fg & 8) | (fg & 2) | ((fg & 1) << 2) | ((fg >> 2) & 1);
}
int ExpectedBg(uint8_t attr) {
  int bg = (attr >> 4) & 7;
  return (bg & 2) | ((bg & 1) << 2) | ((bg >> 2) & 1);
}

// Every cell of vt shows what s holds: glyph and colours, and never the
// terminal's default colours.
void ExpectShows(const VtScreen& vt, const ScreenCells& s) {
  int bad = 0;
  for (int row = 1; row <= kRows && bad < 5; ++row)
    for (int col = 1; col <= kCols && bad < 5; ++col) {
      const Cell& c = s[(row - 1) * kCols + (col - 1)];
      VTermScreenCell v = vt.At(col, row);
      char32_t glyph = vt.Glyph(col, row);
      int fg = VtScreen::Index(v.fg), bg = VtScreen::Index(v.bg);
      if (glyph != Cp437ToUnicode(c.ch) || fg != ExpectedFg(c.attr) || bg != ExpectedBg(c.attr)) {
        ADD_FAILURE() << "cell " << col << "," << row << ": byte " << int(c.ch) << " attr "
                      << int(c.attr) << " shows U+" << std::hex << uint32_t(glyph) << std::dec
                      << " fg " << fg << " bg " << bg;
        ++bad;
      }
    }
}

TEST(TermWriter, GlyphsAndColours) {
  ScreenCells s = Blank();
  const uint8_t glyphs[] = {201, 205, 187, 186, 200, 188, 130, 176,
                            219, 224, 255, 1,   2,   26,  0,   127};
  for (int i = 0; i < 16; ++i) Put(s, 1 + i, 2, glyphs[i]);
  // Attributes whose colours tell the swap of red and blue apart.
  const uint8_t attrs[] = {0x1F, 0x4E, 0x71, 0x2C, 0x5A, 0x07, 0x70, 0x0F, 0x63, 0x39};
  for (int i = 0; i < 10; ++i) Put(s, 1 + i, 3, 'A' + i, attrs[i]);
  TermWriter w;
  VtScreen vt;
  vt.Write(kAutowrapOff);
  vt.Write(w.Frame(s));
  ExpectShows(vt, s);
  // Spot checks of the mapping itself: CGA 1 blue is ANSI 4, bright yellow 11.
  EXPECT_EQ(VtScreen::Index(vt.At(1, 3).bg), 4);
  EXPECT_EQ(VtScreen::Index(vt.At(2, 3).fg), 11);
  EXPECT_EQ(VtScreen::Index(vt.At(2, 3).bg), 1);
  EXPECT_EQ(vt.Glyph(1, 2), U'\u2554');
}

// "0;" then 3x, 9x or 1;3x, then ";4x", the digits 0-7.
bool NamesBothColours(std::string_view sgr) {
  auto digit = [](char c) { return c >= '0' && c <= '7'; };
  if (!sgr.starts_with("0;")) return false;
  sgr.remove_prefix(2);
  if (sgr.starts_with("1;3")) sgr.remove_prefix(2);
  if (sgr.size() != 5 || (sgr[0] != '3' && sgr[0] != '9') || !digit(sgr[1])) return false;
  return sgr[2] == ';' && sgr[3] == '4' && digit(sgr[4]);
}

// Changes colours only: 3x, 9x, 4x, and bold on or off.
bool ChangesOnlyColours(std::string_view sgr) {
  while (!sgr.empty()) {
    const size_t end = std::min(sgr.find(';'), sgr.size());
    std::string_view part = sgr.substr(0, end);
    const bool colour = part.size() == 2 && (part[0] == '3' || part[0] == '9' || part[0] == '4') &&
                        part[1] >= '0' && part[1] <= '7';
    if (!colour && part != "1" && part != "22") return false;
    sgr.remove_prefix(std::min(end + 1, sgr.size()));
  }
  return true;
}

// The first SGR names both colours after a reset, so that the terminal's
// defaults never show; the later ones change only colours.
TEST(TermWriter, SgrsNameColoursOnly) {
  for (bool eight : {false, true}) {
    TermWriter w;
    w.SetColors8(eight);
    std::string out = w.Frame(Busy());
    int count = 0;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
      size_t end = out.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos || out[end] != 'm') continue;
      std::string_view sgr(out.data() + at + 2, end - at - 2);
      if (count++ == 0) {
        EXPECT_TRUE(NamesBothColours(sgr)) << sgr;
      } else {
        EXPECT_TRUE(ChangesOnlyColours(sgr)) << sgr;
      }
    }
    EXPECT_GT(count, 100);
  }
}

TEST(TermWriter, EightColoursUseBold) {
  ScreenCells s = Blank();
  Put(s, 1, 1, 'B', 0x1E);  // yellow on blue
  Put(s, 2, 1, 'n', 0x16);  // brown on blue: the bold must not linger
  TermWriter w;
  w.SetColors8(true);
  VtScreen vt;
  vt.Write(kAutowrapOff);
  vt.Write(w.Frame(s));
  EXPECT_TRUE(vt.At(1, 1).attrs.bold);
  EXPECT_EQ(VtScreen::Index(vt.At(1, 1).fg) & 7, 3);
  EXPECT_FALSE(vt.At(2, 1).attrs.bold);
  EXPECT_EQ(VtScreen::Index(vt.At(2, 1).fg), 3);
  EXPECT_EQ(VtScreen::Index(vt.At(2, 1).bg), 4);
}

TEST(TermWriter, SendsOnlyChangesAndEndsAsAFullFrameWould) {
  TermWriter w;
  ScreenCells s = Busy();
  VtScreen incremental;
  incremental.Write(kAutowrapOff);
  incremental.Write(w.Frame(s));

  EXPECT_EQ(w.Frame(s), "");
  Put(s, 40, 10, 201, 0x1F);
  std::string one = w.Frame(s);
  EXPECT_LE(one.size(), 30u) << one.substr(1);
  incremental.Write(one);

  // Neighbours in one attribute: one cursor move and one SGR for both.
  Put(s, 5, 12, 'x', 0x2A);
  Put(s, 6, 12, 'y', 0x2A);
  std::string two = w.Frame(s);
  EXPECT_TRUE(two.ends_with("xy")) << two.substr(1);
  EXPECT_EQ(std::count(two.begin(), two.end(), 'm'), 1) << two.substr(1);
  EXPECT_LE(two.size(), 20u) << two.substr(1);
  incremental.Write(two);

  ExpectShows(incremental, s);
  VtScreen full;
  full.Write(kAutowrapOff);
  TermWriter fresh;
  full.Write(fresh.Frame(s));
  ExpectShows(full, s);
}

// Rows that moved by one, as a scrolling repaint leaves them, reach the
// terminal as a scrolled region plus the rows that came in.
TEST(TermWriter, MovedRowsGoAcrossAsAScroll) {
  ScreenCells a = Blank();
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= 40; ++col)
      Put(a, col, row, static_cast<uint8_t>('A' + (row + col) % 26),
          static_cast<uint8_t>(row % 7 + 1));
  for (int dir : {+1, -1}) {
    ScreenCells b = a;
    // Two regions, as a move of the current line leaves them: 3..12 and 14..23.
    for (auto [top, bottom] : {std::pair{3, 12}, std::pair{14, 23}}) {
      if (dir > 0) {
        for (int row = top; row < bottom; ++row)
          std::copy_n(&a[row * kCols], kCols, &b[(row - 1) * kCols]);
        for (int col = 1; col <= kCols; ++col) Put(b, col, bottom, 'n', 0x1F);
      } else {
        for (int row = bottom; row > top; --row)
          std::copy_n(&a[(row - 2) * kCols], kCols, &b[(row - 1) * kCols]);
        for (int col = 1; col <= kCols; ++col) Put(b, col, top, 'n', 0x1F);
      }
    }
    Put(b, 5, 13, 'x', 0x70);
    TermWriter w;
    VtScreen vt;
    vt.Write(kAutowrapOff);
    vt.Write(w.Frame(a));
    std::string step = w.Frame(b);
    vt.Write(step);
    ExpectShows(vt, b);
    // Two fresh rows and a cell, not twenty rows.
    EXPECT_LT(step.size(), 600u) << dir;
    TermWriter full;
    EXPECT_LT(step.size() * 3, full.Frame(b).size()) << dir;
  }
}

// With bold for bright: the glyph and background of every cell, and the
// colour and boldness of every glyph that is not blank.
void ExpectShowsIn8(const VtScreen& vt, const ScreenCells& s) {
  int bad = 0;
  for (int row = 1; row <= kRows && bad < 5; ++row)
    for (int col = 1; col <= kCols && bad < 5; ++col) {
      const Cell& c = s[(row - 1) * kCols + (col - 1)];
      VTermScreenCell v = vt.At(col, row);
      bool ok =
          vt.Glyph(col, row) == Cp437ToUnicode(c.ch) && VtScreen::Index(v.bg) == ExpectedBg(c.attr);
      if (c.ch != ' ')
        ok = ok && VtScreen::Index(v.fg) == (ExpectedFg(c.attr) & 7) &&
             bool(v.attrs.bold) == bool(c.attr & 8);
      if (!ok) {
        ADD_FAILURE() << "cell " << col << "," << row << ": byte " << int(c.ch) << " attr "
                      << int(c.attr);
        ++bad;
      }
    }
}

// Screens changed as the editor changes them: typed cells, lines retyped
// with blank tails, rows in other colours, scrolled regions, and now and
// then a lost terminal. Every frame leaves the terminal showing the screen.
TEST(TermWriter, RandomChangesShowCellForCell) {
  const uint8_t attrs[] = {0x07, 0x0F, 0x70, 0x1F, 0x0A, 0x02, 0x4E, 0x00, 0x7F};
  for (bool eight : {false, true}) {
    std::mt19937 rng(eight ? 11 : 5);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto attr = [&] { return attrs[pick(9)]; };
    auto glyph = [&]() -> uint8_t {
      const int k = pick(10);
      return k < 4 ? ' ' : k == 4 ? 201 : static_cast<uint8_t>('a' + pick(26));
    };
    auto retype = [&](ScreenCells& s, int row) {
      const uint8_t a = attr(), tail = pick(3) == 0 ? attr() : a;
      const int len = pick(81);
      for (int col = 1; col <= kCols; ++col)
        Put(s, col, row, col <= len ? glyph() : ' ', col <= len && pick(6) != 0 ? a : tail);
    };
    ScreenCells s = Blank();
    for (int row = 1; row <= kRows; ++row) retype(s, row);
    TermWriter w;
    w.SetColors8(eight);
    VtScreen vt;
    vt.Write(kAutowrapOff);
    for (int step = 0; step < 400; ++step) {
      switch (pick(6)) {
        case 0:
          for (int n = 1 + pick(4); n > 0; --n)
            Put(s, 1 + pick(kCols), 1 + pick(kRows), glyph(), attr());
          break;
        case 1:
        case 2:
          retype(s, 1 + pick(kRows));
          break;
        case 3: {  // a region scrolls by one, a fresh row comes in
          const int top = 1 + pick(kRows - 3), bottom = top + 2 + pick(kRows - top - 1);
          ScreenCells t = s;
          const bool up = pick(2) == 0;
          for (int row = top; row <= bottom; ++row) {
            const int from = up ? row + 1 : row - 1;
            if (from >= top && from <= bottom)
              std::copy_n(&t[(from - 1) * kCols], kCols, &s[(row - 1) * kCols]);
          }
          retype(s, up ? bottom : top);
          break;
        }
        case 4: {  // the bar moves: two rows change colour
          const int row = 2 + pick(kRows - 2);
          for (int col = 1; col <= kCols; ++col) {
            s[(row - 1) * kCols + col - 1].attr = 0x70;
            s[(row - 2) * kCols + col - 1].attr = 0x0F;
          }
          break;
        }
        default:
          if (pick(8) == 0) {
            w.Invalidate();
            vt.Write("\x1b[0;35;42mjunk\x1b[5;9H");
          }
          break;
      }
      vt.Write(w.Frame(s));
      if (eight) {
        ExpectShowsIn8(vt, s);
      } else {
        ExpectShows(vt, s);
      }
      if (HasFailure()) FAIL() << "step " << step << (eight ? " with 8 colours" : "");
    }
  }
}

// Random screens in random successive frames, on a terminal of the
// screen's size and on larger ones, in 16 and in 8 colours: the emulator
// shows every frame cell for cell, and nothing outside the screen. The
// frames use every short form the writer has.
TEST(TermWriter, EveryFrameShowsTheScreen) {
  struct Case {
    int cols, rows;
    bool eight;
  };
  std::string all;
  uint32_t seed = 1;
  for (const Case& k :
       {Case{80, 25, false}, Case{80, 25, true}, Case{100, 30, false}, Case{81, 26, true}}) {
    testing::ScreenSteps steps(seed++);
    TermWriter w;
    w.SetColors8(k.eight);
    w.SetSize(k.cols, k.rows);
    VtScreen vt(k.cols, k.rows);
    vt.Write(kAutowrapOff);
    for (int step = 0; step < 1500; ++step) {
      if (steps.Step()) {
        // Lost: other colours, another place, other tab stops.
        w.Invalidate();
        vt.Write("\x1b[0;35;42mjunk\x1b[5;9H\x1b[3g\x1b[1;5H\x1bH");
      }
      const std::string frame = w.Frame(steps.screen());
      all += frame;
      vt.Write(frame);
      if (k.eight) {
        ExpectShowsIn8(vt, steps.screen());
      } else {
        ExpectShows(vt, steps.screen());
      }
      for (int row = 1; row <= k.rows; ++row)
        for (int col = row > kRows ? 1 : kCols + 1; col <= k.cols; ++col)
          if (vt.Glyph(col, row) != U' ' || VtScreen::Index(vt.At(col, row).bg) > 0)
            ADD_FAILURE() << "outside at " << col << "," << row;
      if (HasFailure())
        FAIL() << "step " << step << " on " << k.cols << "x" << k.rows << ": " << frame.substr(1);
    }
  }
  for (const char* form : {"\x1b[@", "\x1b[2@", "\x1b[P", "\x1b[3P", "\x1b[L", "\x1b[M", "\t"})
    EXPECT_NE(all.find(form), std::string::npos) << "never used: " << form;
  for (char final : {'K', 'A', 'B', 'C', 'D'})
    EXPECT_TRUE(testing::HasCsi(all, final)) << "never used: CSI " << final;
}

TEST(TermWriter, InvalidateSendsEverythingAgain) {
  TermWriter w;
  ScreenCells s = Busy();
  w.Frame(s);
  w.Invalidate();
  VtScreen vt;
  vt.Write(kAutowrapOff);
  vt.Write("garbage everywhere");
  vt.Write(w.Frame(s));
  ExpectShows(vt, s);
}

TEST(TermWriter, BottomRightCellDoesNotScroll) {
  ScreenCells s = Blank();
  Put(s, 1, 1, 'A');
  Put(s, 80, 25, 'Z');
  TermWriter w;
  VtScreen vt;
  vt.Write(kAutowrapOff);
  vt.Write(w.Frame(s));
  Put(s, 79, 25, 'Y');
  Put(s, 80, 24, 'X');
  vt.Write(w.Frame(s));
  ExpectShows(vt, s);
}

TEST(TermWriter, LargerTerminalIsBlankOutside) {
  ScreenCells s = Busy();
  TermWriter w;
  w.SetSize(100, 30);
  VtScreen vt(100, 30);
  vt.Write(kAutowrapOff);
  for (int row = 1; row <= 30; ++row)
    vt.Write("\x1b[" + std::to_string(row) + ";1H" + std::string(100, '#'));
  vt.Write(w.Frame(s));
  ExpectShows(vt, s);
  EXPECT_EQ(vt.Glyph(81, 1), U' ');
  EXPECT_EQ(vt.Glyph(100, 30), U' ');
  EXPECT_EQ(vt.Glyph(1, 26), U' ');
}

TEST(TermWriter, TooSmallAsksForMoreThenRepaintsWhole) {
  ScreenCells s = Busy();
  TermWriter w;
  VtScreen vt;
  vt.Write(kAutowrapOff);
  vt.Write(w.Frame(s));

  w.SetSize(60, 20);
  vt.Resize(60, 20);
  vt.Write(w.Frame(s));
  std::string shown = vt.Text(1, 60) + vt.Text(2, 60);
  EXPECT_EQ(shown.substr(0, 62), "Codequill needs a window of at least 80x25; this one is 60x20.");
  EXPECT_EQ(w.Frame(s), "");  // asked once is enough

  Put(s, 1, 1, 'Q');
  w.SetSize(80, 25);
  vt.Resize(80, 25);
  vt.Write(w.Frame(s));
  ExpectShows(vt, s);
}

}  // namespace
}  // namespace quill
