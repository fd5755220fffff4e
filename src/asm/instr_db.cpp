#include "asm/instr_db.h"

#include "core/editor_state.h"
#include "core/name_list.h"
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

}  // namespace quill
