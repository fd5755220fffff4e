/*
 * Checks the sorted linked list of instruction names from insertion to use: names put in one at a
 * time, names loaded from a database file into ed.InstrList, and the lookup that turns listed
 * words green. These steps share the global editor state, so a test sets ed.InsDbPath or inserts
 * names before it loads, looks up or redraws. For random input, repeated InsertName calls supply
 * the order the loader must reproduce.
 */
#include "asm/instr_db.h"

#include <random>

#include "core/name_list.h"
#include "core/screen.h"
#include "support/editor_fixture.h"

namespace quill::testing {
namespace {

using InstrDbTest = EditorTest;

std::vector<std::string> Names(const NameNode* head) {
  std::vector<std::string> v;
  for (; head; head = head->Next) v.push_back(head->Name);
  return v;
}

std::vector<const NameNode*> Nodes(const NameNode* head) {
  std::vector<const NameNode*> v;
  for (; head; head = head->Next) v.push_back(head);
  return v;
}

TEST_F(InstrDbTest, InsertKeepsAscendingOrderAndPutsEqualNamesLast) {
  NameNode* list = nullptr;
  InsertName(list, "b");
  InsertName(list, "a");
  const NameNode* firstA = list;
  InsertName(list, "c");
  InsertName(list, "a");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "a", "b", "c"}));
  EXPECT_EQ(list, firstA);
  // Names are kept to 20 characters and compare as unsigned bytes.
  const std::string twenty(20, 'm');
  // Both names lose their 21st character and become equal, so the list ends up as a, a, b, c, two
  // runs of twenty m, then 0xe0. Compared as signed char, 0xe0 would be negative and come first.
  InsertName(list, twenty + "z");
  InsertName(list, twenty + "a");
  InsertName(list, "\xe0");
  auto nodes = Nodes(list);
  ASSERT_EQ(nodes.size(), 7u);
  EXPECT_EQ(nodes[4]->Name, twenty);
  EXPECT_EQ(nodes[5]->Name, twenty);
  EXPECT_EQ(nodes[6]->Name, "\xe0");
  FreeNameList(list);
  EXPECT_EQ(list, nullptr);
  FreeNameList(list);  // an empty list: nothing to do
}

struct DbCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> names;
};

TEST_F(InstrDbTest, LoadsTheDatabaseFileSorted) {
  // An empty file still gives one empty name, yet a line end after the last line adds none: two
  // blank lines and nop give three names, not four. Bytes from 0x80 up sort after the letters:
  // 0x7a, 0x8e, 0xc4.
  const DbCase cases[] = {
      {"folded and sorted", "REP\r\nmov\r\nNop\r\n", {"mov", "nop", "rep"}},
      {"ten characters", "abcdefghijkl\r\nx", {"abcdefghij", "x"}},
      {"empty file", "", {""}},
      {"blank lines", "\r\n\r\nnop\r\n", {"", "", "nop"}},
      {"no line end", "nop", {"nop"}},
      {"LF line ends", "b\na\n", {"a", "b"}},
      {"blanks and tabs kept", "MOV \r\na\tb\r\n", {"a\tb", "mov "}},
      {"Ctrl-Z ends it", "nop\r\n\x1aXYZ\r\n", {"nop"}},
      {"only A to Z folded", "\xc4X\r\nZ\r\n\x8e\r\n", {"z", "\x8e", "\xc4x"}},
      {"1 MB line", std::string(1 << 20, 'Q') + "\r\nnop", {"nop", "qqqqqqqqqq"}},
      {"duplicates", "nop\r\nNOP\r\nnop\r\n", {"nop", "nop", "nop"}},
  };
  ed.InsDbPath = dir + "instr.db";
  for (const auto& tc : cases) {
    WriteFileBytes(ed.InsDbPath, tc.bytes);
    // The list is not freed between cases, so an exact match also shows that a load replaces the
    // names of the load before.
    EXPECT_TRUE(LoadInstrList()) << tc.name;
    EXPECT_EQ(Names(ed.InstrList), tc.names) << tc.name;
  }
}

TEST_F(InstrDbTest, AMissingDatabaseLeavesTheListAlone) {
  InsertName(ed.InstrList, "mov");
  const NameNode* before = ed.InstrList;
  ed.InsDbPath = dir + "none.db";
  EXPECT_FALSE(LoadInstrList());
  ed.InsDbPath = " ";  // what a configuration without the section yields
  EXPECT_FALSE(LoadInstrList());
  ed.InsDbPath = dir;  // a directory
  EXPECT_FALSE(LoadInstrList());
  EXPECT_EQ(ed.InstrList, before);
  EXPECT_EQ(Names(ed.InstrList), (std::vector<std::string>{"mov"}));
}

TEST_F(InstrDbTest, LoadingGivesTheOrderOfInsertingOneByOne) {
  std::mt19937 rng(4);
  const std::string pool = "abAB mov\t\xe0\xff";
  std::string db;
  NameNode* expected = nullptr;
  for (int i = 0; i < 3000; ++i) {
    std::string line;
    const int len = static_cast<int>(rng() % 13);
    for (int j = 0; j < len; ++j) line.push_back(pool[rng() % pool.size()]);
    db += line + "\r\n";
    std::string name = line.substr(0, 10);
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    InsertName(expected, name);
  }
  ed.InsDbPath = dir + "instr.db";
  WriteFileBytes(ed.InsDbPath, db);
  ASSERT_TRUE(LoadInstrList());
  EXPECT_EQ(Names(ed.InstrList), Names(expected));
  FreeNameList(expected);
}

TEST_F(InstrDbTest, LoadsAHundredThousandEntries) {
  std::string db;
  // 100003 is prime, so the remainders are 100000 different numbers in scattered order: i = 100000
  // gives 76246, i = 1 gives 7919. No name reaches the ten-character cut.
  for (int i = 100000; i > 0; --i) db += "I" + std::to_string(i * 7919 % 100003) + "\r\n";
  ed.InsDbPath = dir + "instr.db";
  WriteFileBytes(ed.InsDbPath, db);
  ASSERT_TRUE(LoadInstrList());
  const auto names = Names(ed.InstrList);
  EXPECT_EQ(names.size(), 100000u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

struct WordCase {
  std::string line;
  int col;
  bool listed;
};

TEST_F(InstrDbTest, IsInstructionMatchesWholeWordsOfTheCodePart) {
  for (const char* n : {"mov", "nop", "db", "rep movsb", ""}) InsertName(ed.InstrList, n);
  // The column may be just past the word, on its last letter ("x mov ax" at 5) or far beyond the
  // line's end ("mov" at 40). A tab parts words, a comma does not, and the listed empty name does
  // not make a blank line match.
  const WordCase cases[] = {
      {"mov ax", 4, true},   {"MOV ax", 4, true},    {"Mov", 4, true},
      {"mov,ax", 7, false},  {"movsb", 6, false},    {"x mov", 6, true},
      {"nop", 4, true},      {"rep movsb", 4, true}, {"rep movsbx", 4, false},
      {"x ; mov", 8, false}, {"db 'mov", 8, false},  {"db 'a' mov", 11, true},
      {"x,mov", 6, false},   {"\tmov", 5, false},    {"", 1, false},
      {"  ", 2, false},      {"mov", 40, true},      {"x mov ax", 5, true},
  };
  for (const auto& tc : cases)
    EXPECT_EQ(IsInstruction(tc.line, tc.col), tc.listed) << tc.line << " @" << tc.col;
  ed.AdjustOn = false;
  EXPECT_FALSE(IsInstruction("mov ax", 4));
}

TEST_F(InstrDbTest, AnEntryWithATrailingBlankNeedsABlankAfterIt) {
  // The entry's own blank is part of the name, so a separator must still follow it: "mov x" has
  // one blank and fails, "mov  x" has two and passes.
  InsertName(ed.InstrList, "mov ");
  EXPECT_FALSE(IsInstruction("mov", 4));
  EXPECT_FALSE(IsInstruction("mov x", 4));
  EXPECT_TRUE(IsInstruction("mov  x", 4));
  EXPECT_TRUE(IsInstruction("mov ", 4));
}

TEST_F(InstrDbTest, ListedWordsAreGreenOffTheCurrentLine) {
  InsertName(ed.InstrList, "mov");
  SetDocument("mov ax\r\nx mov ; mov\r\n");
  ed.CurLine = 2;
  RedrawText(1);
  EXPECT_EQ(Fg(1, 12), 2);                                     // the label column counts too
  EXPECT_EQ(Fg(5, 12), 15);                                    // «ax»
  for (int c = 3; c <= 5; ++c) EXPECT_EQ(Fg(c, 13), 15) << c;  // current line: no green
  ed.CurLine = 1;
  RedrawText(1);
  EXPECT_EQ(Fg(3, 14), 2);
  EXPECT_EQ(Fg(9, 14), 15);  // after the ';'
  for (const char* typed : {"x mov", "\tmov"}) {
    ed.EditBuf.Clear();
    for (int i = 0; typed[i]; ++i) ed.EditBuf[i + 1] = static_cast<uint8_t>(typed[i]);
    ed.CursorCol = 1;
    DrawEditLine();
    EXPECT_EQ(Fg(3, 25), 2) << typed;
  }
  ed.AdjustOn = false;
  RedrawText(1);
  EXPECT_EQ(Fg(3, 14), 15);
}

}  // namespace
}  // namespace quill::testing
