#include "asm/instr_db.h"

namespace quill {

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

bool LoadInstrList() { return false; }

bool IsInstruction(std::string_view, int) { return false; }

}  // namespace quill
