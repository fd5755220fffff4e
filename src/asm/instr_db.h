// The instruction set database and the sorted name lists it shares with the
// pickers.
#pragma once

#include <string>
#include <string_view>

namespace quill {

struct NameNode {
  std::string Name;  // at most 20 characters
  NameNode* Next = nullptr;
};

void InsertName(NameNode*& head, std::string_view name);
void FreeNameList(NameNode*& head);
bool LoadInstrList();
// Whether the word that ends just before column col of s is a listed name.
bool IsInstruction(std::string_view s, int col);

}  // namespace quill
