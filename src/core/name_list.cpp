/*
 * Maintains a sorted linked list of names and looks up the word at a column of a line in
 * ed.InstrList. The list owns its nodes, and both InsertName and FreeNameList change the caller's
 * head.
 */
#include "core/name_list.h"

#include <algorithm>
#include <cstdint>

#include "core/edit_line.h"
#include "core/editor_state.h"

namespace quill {

namespace {

uint8_t FoldAZ(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}

}  // namespace

// Stores at most 20 characters. Equal names are both kept, the new one after the old.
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

// The blank right after a word still belongs to it: with two blanks before mov, columns 3 to 6 all
// find mov.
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
    // Only the text is folded, so an entry with capitals cannot match.
    while (j < n && FoldAZ(at(start + j)) == static_cast<uint8_t>(entry[static_cast<size_t>(j)]))
      ++j;
    if (j < n) continue;
    const uint8_t after = at(start + n);
    // The word must end here too: mov does not match movsb.
    if (after == 0 || after == ' ') return true;
  }
  return false;
}

}  // namespace quill
