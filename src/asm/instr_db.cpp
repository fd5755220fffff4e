#include "asm/instr_db.h"

#include "core/edit_line.h"
#include "core/editor_state.h"
#include "platform/files.h"

namespace quill {

namespace {

// Database names are the first 10 characters of a line.
constexpr size_t kDbNameMax = 10;

uint8_t FoldAZ(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}

// Stable: of two equal names the one from a comes first.
NameNode* Merge(NameNode* a, NameNode* b) {
  NameNode* head = nullptr;
  NameNode** tail = &head;
  while (a && b) {
    NameNode*& from = b->Name < a->Name ? b : a;
    *tail = from;
    tail = &from->Next;
    from = from->Next;
  }
  *tail = a ? a : b;
  return head;
}

// A stable sort gives the order that inserting the names one by one with
// InsertName gives, without its walk from the head for every name.
NameNode* SortNames(NameNode* head, size_t n) {
  if (n < 2) {
    if (head) head->Next = nullptr;
    return head;
  }
  NameNode* mid = head;
  for (size_t i = 1; i < n / 2; ++i) mid = mid->Next;
  NameNode* second = mid->Next;
  mid->Next = nullptr;
  NameNode* a = SortNames(head, n / 2);
  return Merge(a, SortNames(second, n - n / 2));
}

}  // namespace

void InsertName(NameNode*& head, std::string_view name) {
  auto* node = new NameNode{std::string(name.substr(0, 20)), nullptr};
  if (!head || name < std::string_view(head->Name)) {
    node->Next = head;
    head = node;
    return;
  }
  NameNode* p = head;
  while (p->Next && !(name < std::string_view(p->Next->Name))) p = p->Next;
  node->Next = p->Next;
  p->Next = node;
}

void FreeNameList(NameNode*& head) {
  while (head) {
    NameNode* next = head->Next;
    delete head;
    head = next;
  }
}

bool LoadInstrList() {
  TextReader db;
  if (!db.Open(ed.InsDbPath)) return false;
  FreeNameList(ed.InstrList);
  NameNode* head = nullptr;
  NameNode** tail = &head;
  size_t count = 0;
  std::string name;
  // At least one line is read: an empty file gives one empty name.
  do {
    db.ReadLineInto(name, kDbNameMax);
    for (char& c : name) c = static_cast<char>(FoldAZ(static_cast<uint8_t>(c)));
    *tail = new NameNode{name, nullptr};
    tail = &(*tail)->Next;
    ++count;
  } while (!db.Eof());
  db.Close();
  ed.InstrList = SortNames(head, count);
  return true;
}

bool IsInstruction(std::string_view s, int col) {
  if (InCommentOrString(s, col)) return false;
  const auto len = static_cast<int64_t>(s.size());
  auto at = [&](int64_t c) -> uint8_t {
    return c >= 1 && c <= len ? static_cast<uint8_t>(s[static_cast<size_t>(c - 1)]) : 0;
  };
  // Only a blank or column 1 starts a word. Past the end of s every column
  // reads NUL, so the walk left may start just after the end.
  int64_t start = std::min<int64_t>(col, len + 1);
  while (start > 1 && at(start - 1) != ' ') --start;
  for (const NameNode* e = ed.InstrList; e; e = e->Next) {
    const std::string& entry = e->Name;
    if (entry.empty()) continue;
    const auto n = static_cast<int64_t>(entry.size());
    int64_t j = 0;
    while (j < n && FoldAZ(at(start + j)) == static_cast<uint8_t>(entry[static_cast<size_t>(j)]))
      ++j;
    if (j < n) continue;
    const uint8_t after = at(start + n);
    if (after == 0 || after == ' ') return true;
  }
  return false;
}

}  // namespace quill
